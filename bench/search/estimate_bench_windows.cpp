// The estimation's benchmark as a plain program for Wine: the same cases
// and paths as the native one, printed as the same table. Each figure is
// the median of 9 rounds, each of which times every path of the case in
// turn for about 30 ms, so that a busy spell of the machine falls on all
// paths alike rather than on one.
#include <cstdint>
#include <cstdio>

#include "bench/interleaved_timing.h"
#include "bench/search/estimate_paths.h"

namespace {
volatile std::uint32_t sink = 0;  // keeps the runs from being optimised away
}  // namespace

int main() {
    const std::vector<EstimatePath> paths = EstimatePaths();
    std::vector<std::vector<double>> ms;
    for (const EstimateCase& c : EstimateCases()) {
        std::vector<double> per_run =
            InterleavedMedianMs(paths.size(), [&](std::size_t p) { sink = sink | RunEstimate(paths[p], c); }, 30);
        for (double& m : per_run) m /= c.frames;
        ms.push_back(per_run);
    }
    PrintEstimateTable(paths, ms);
    return 0;
}
