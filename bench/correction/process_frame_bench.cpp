// ProcessFrame's paths and the load/store pass, timed with Google Benchmark
// at the three frame sizes and two strengths, each the median of 5
// repetitions interleaved with all the others (the machine may be shared);
// a summary table follows the benchmark's output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchmark_main.h"
#include "bench/correction/frame_bench.h"

namespace {
BenchResults results;
const std::vector<BenchCase> cases = BenchCases();

std::string BenchName(const BenchCase& c, std::size_t path) {
    return "ProcessFrame/" + std::string(results.paths[path].name) + "/" + std::to_string(c.size.width) + "x" +
           std::to_string(c.size.height) + "/s" + std::to_string(c.strength);
}

// The median of one benchmark into the summary table.
void KeepMedian(const std::string& name, double ms) {
    for (std::size_t c = 0; c < results.ms.size(); ++c)
        for (std::size_t p = 0; p < results.paths.size(); ++p)
            if (name == BenchName(cases[c], p)) results.ms[c][p] = ms;
}
}  // namespace

int main(int argc, char** argv) {
    results.paths = CoreBenchPaths();
    results.ms.assign(cases.size(), std::vector<double>(results.paths.size(), 0.0));
    for (const BenchCase& c : cases) {
        auto frame = std::make_shared<BenchFrame>(c);
        for (std::size_t p = 0; p < results.paths.size(); ++p) {
            const BenchPath path = results.paths[p];
            const auto run = [frame, path](benchmark::State& state) {
                for (auto _ : state) RunPath(path, *frame);
                state.SetBytesProcessed(std::int64_t(state.iterations() * frame->Bytes()));
            };
            TimeAsMedianOfFive(benchmark::RegisterBenchmark(BenchName(c, p).c_str(), run));
        }
    }
    if (!RunInterleavedBenchmarks(argc, argv, KeepMedian)) return 1;
    std::printf("\n");
    PrintBenchTable(results);
    benchmark::Shutdown();
    return 0;
}
