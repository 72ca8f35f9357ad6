// What the native Google Benchmark programs share: a console reporter that
// also hands each benchmark's median real time to the program's summary
// table, and a main that runs the repetitions of all benchmarks in random
// order, so that a busy spell of the (shared) machine falls on all paths
// alike rather than on one (a flag given on the command line still wins).
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    using Keep = void (*)(const std::string& name, double ms);
    explicit MedianReporter(Keep keep) : ConsoleReporter(OO_Tabular), keep_(keep) {}  // no colour codes
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                keep_(run.run_name.function_name, run.GetAdjustedRealTime());
    }

private:
    Keep keep_;
};

// The timing of every benchmark of a summary table: real time in
// milliseconds, 5 repetitions of at least 0.1 s each, of which the reporter
// keeps the median.
inline void TimeAsMedianOfFive(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.1)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Runs the registered benchmarks interleaved into `reporter`; false on an
// unknown argument.
inline bool RunInterleavedBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

// The same, handing each benchmark's median real time to `keep`.
inline bool RunInterleavedBenchmarks(int argc, char** argv, MedianReporter::Keep keep) {
    MedianReporter reporter(keep);
    return RunInterleavedBenchmarks(argc, argv, reporter);
}
