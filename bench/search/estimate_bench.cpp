// The estimation over lines 16 to height - 17 of frames held in memory, at
// 720x480 and 1920x1080, over 1 and 30 frames: the reference, every path,
// the dispatched one, and the widest pass that only reads the same lines,
// timed with Google Benchmark (median of 5 repetitions, interleaved with all
// the others); a summary table of time per frame follows the benchmark's
// output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchmark_main.h"
#include "bench/search/estimate_paths.h"

namespace {
const std::vector<EstimateCase> cases = EstimateCases();
const std::vector<EstimatePath> paths = EstimatePaths();
std::vector<std::vector<double>> ms(cases.size(), std::vector<double>(paths.size(), 0.0));

std::string BenchName(const EstimateCase& c, const EstimatePath& p) {
    return "Estimate/" + std::string(p.name) + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) +
           "/N" + std::to_string(c.frames);
}

// The median of one benchmark, per frame, into the summary table.
void KeepMedian(const std::string& name, double ms_per_run) {
    for (std::size_t c = 0; c < cases.size(); ++c)
        for (std::size_t p = 0; p < paths.size(); ++p)
            if (name == BenchName(cases[c], paths[p])) ms[c][p] = ms_per_run / cases[c].frames;
}
}  // namespace

int main(int argc, char** argv) {
    for (const EstimateCase& c : cases)
        for (const EstimatePath& p : paths)
            TimeAsMedianOfFive(benchmark::RegisterBenchmark(BenchName(c, p).c_str(), [c, p](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(RunEstimate(p, c));
            }));
    if (!RunInterleavedBenchmarks(argc, argv, KeepMedian)) return 1;
    std::printf("\n");
    PrintEstimateTable(paths, ms);
    benchmark::Shutdown();
    return 0;
}
