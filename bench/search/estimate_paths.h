// What both estimation benchmarks share: the cases, the entries timed, and
// the table of results they print.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/search/bench_frames.h"

// One row of the table: lines 16 to height - 17 of N frames.
struct EstimateCase {
    std::int32_t width, height, frames;
};
std::vector<EstimateCase> EstimateCases();

// One timed entry: the reference, EstimateColumnGains under a CPU-feature
// mask, or the widest read pass.
struct EstimatePath {
    const char* name;
    enum Kind { kReference, kProduction, kReadPass } kind;
    unsigned cpu_mask;
};

// The reference, each path this CPU can run, the dispatched path and, with
// AVX2 or more, last the read pass.
std::vector<EstimatePath> EstimatePaths();

// One estimation of the case (or one read of its lines); the result keeps
// the work from being dropped.
std::uint32_t RunEstimate(const EstimatePath& path, const EstimateCase& c);

// Prints, per case and path, ms per frame, GB/s of the lines' bytes, speed
// over the reference (the first path) and share of the read pass's speed.
void PrintEstimateTable(const std::vector<EstimatePath>& paths, const std::vector<std::vector<double>>& ms);
