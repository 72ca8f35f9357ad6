// The estimation's benchmark as a plain program for Wine: the same cases
// and paths as the native one, each the median of 5 timed runs of about
// 60 ms, printed as the same table.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/search/estimate_paths.h"

namespace {
double MsPerFrame(const EstimatePath& path, const EstimateCase& c) {
    using Clock = std::chrono::steady_clock;
    volatile std::uint32_t sink = RunEstimate(path, c);  // warm-up
    double runs[5];
    for (double& ms : runs) {
        const Clock::time_point start = Clock::now();
        std::int64_t count = 0;
        double elapsed = 0;
        do {
            sink = sink | RunEstimate(path, c);
            ++count;
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        } while (elapsed < 60);
        ms = elapsed / (double(count) * c.frames);
    }
    std::sort(std::begin(runs), std::end(runs));
    return runs[2];
}
}  // namespace

int main() {
    const std::vector<EstimateCase> cases = EstimateCases();
    const std::vector<EstimatePath> paths = EstimatePaths();
    std::vector<std::vector<double>> ms;
    for (const EstimateCase& c : cases) {
        std::vector<double>& row = ms.emplace_back();
        for (const EstimatePath& p : paths) row.push_back(MsPerFrame(p, c));
    }
    PrintEstimateTable(paths, ms);
    return 0;
}
