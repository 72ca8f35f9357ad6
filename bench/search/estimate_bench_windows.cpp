// The estimation's benchmark as a plain program for Wine: the same cases
// and paths as the native one, printed as the same table. Each figure is
// the median of 9 rounds, each of which times every path of the case in
// turn for about 30 ms, so that a busy spell of the machine falls on all
// paths alike rather than on one.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/search/estimate_paths.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::vector<double> MsPerFrame(const std::vector<EstimatePath>& paths, const EstimateCase& c) {
    constexpr int kRounds = 9;
    volatile std::uint32_t sink = 0;
    std::vector<int> runs;
    for (const EstimatePath& path : paths) {
        sink = sink | RunEstimate(path, c);  // warm-up, and the time of one run
        const Clock::time_point start = Clock::now();
        sink = sink | RunEstimate(path, c);
        runs.push_back(std::max(1, int(30 / std::max(Ms(start), 1e-3))));
    }
    std::vector<std::vector<double>> ms(paths.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < runs[p]; ++i) sink = sink | RunEstimate(paths[p], c);
            ms[p].push_back(Ms(start) / (double(runs[p]) * c.frames));
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& times : ms) {
        std::sort(times.begin(), times.end());
        medians.push_back(times[kRounds / 2]);
    }
    return medians;
}
}  // namespace

int main() {
    const std::vector<EstimatePath> paths = EstimatePaths();
    std::vector<std::vector<double>> ms;
    for (const EstimateCase& c : EstimateCases()) ms.push_back(MsPerFrame(paths, c));
    PrintEstimateTable(paths, ms);
    return 0;
}
