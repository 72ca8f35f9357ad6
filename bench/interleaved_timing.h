// Timing of several paths of one case as a plain program (the Windows
// builds have no Google Benchmark): the median of 9 rounds, each of which
// times every path in turn for about `round_ms`, so that a busy spell of
// the (shared) machine falls on all paths alike rather than on one.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// `run(p)` runs path p once; the result is each path's median ms per run.
template <class Run>
std::vector<double> InterleavedMedianMs(std::size_t paths, Run run, double round_ms) {
    using Clock = std::chrono::steady_clock;
    auto ms_since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    constexpr int kRounds = 9;
    std::vector<int> runs;
    for (std::size_t p = 0; p < paths; ++p) {
        run(p);  // warm-up, then the time of one run
        const Clock::time_point start = Clock::now();
        run(p);
        runs.push_back(std::max(1, int(round_ms / std::max(ms_since(start), 1e-3))));
    }
    std::vector<std::vector<double>> ms(paths);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t p = 0; p < paths; ++p) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < runs[p]; ++i) run(p);
            ms[p].push_back(ms_since(start) / runs[p]);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& times : ms) {
        std::sort(times.begin(), times.end());
        medians.push_back(times[kRounds / 2]);
    }
    return medians;
}
