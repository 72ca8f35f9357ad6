/*
 * Builds the estimation benchmark's cases, which are two frame sizes each at 1 frame and at
 * kBenchFrames frames, and its timed entries, runs one entry on one case, and prints the results.
 * RunEstimate swaps in the entry's CPU-feature mask only for the call and restores it afterwards.
 * It then resets ColumnGainTable to neutral gains, so each run starts from the same table.
 * PrintEstimateTable expects ms[case][path] in the order EstimateCases and EstimatePaths return
 * them, with the reference at path 0.
 */
#include "bench/search/estimate_paths.h"

#include <cstdio>

#include "bench/search/read_pass.h"
#include "correction/column_gain_table.h"
#include "cpu/cpu_features.h"
#include "search/accumulate_luma.h"
#include "search/estimate_column_gains.h"

namespace {
constexpr std::int32_t kMargin = 16;  // the dialog's default range: lines 16 to height - 17
}

std::vector<EstimateCase> EstimateCases() {
    std::vector<EstimateCase> cases;
    for (std::int32_t n : {1, kBenchFrames})
        for (auto [w, h] : {std::pair{720, 480}, std::pair{1920, 1080}}) cases.push_back({w, h, n});
    return cases;
}

std::vector<EstimatePath> EstimatePaths() {
    const unsigned cpu = CpuFeatures();
    // A mask of ~0u withholds no feature.
    std::vector<EstimatePath> paths = {{"reference", EstimatePath::kReference, ~0u}};
    for (const AccumulatePath& path : kAccumulatePaths)
        if (PathRuns(path.needs, cpu)) paths.push_back({path.name, EstimatePath::kProduction, path.needs});
    // With every feature allowed, the production code picks its own widest path.
    paths.push_back({"dispatched", EstimatePath::kProduction, ~0u});
    // Only added when SelectReadLines finds AVX2 or AVX-512, so the read pass, when present, is
    // the last entry.
    if (SelectReadLines(cpu)) paths.push_back({"read pass", EstimatePath::kReadPass, ~0u});
    return paths;
}

std::uint32_t RunEstimate(const EstimatePath& path, const EstimateCase& c) {
    BenchFrames& set = FramesOfSize(c.width, c.height);
    // At 1080 lines this gives first = 16 and last = 1063, which is 1048 lines.
    const std::int32_t first = kMargin, last = c.height - 1 - kMargin;
    std::uint32_t result = 0;
    const unsigned saved = CpuFeatureMask();
    SetCpuFeatureMask(path.cpu_mask);
    if (path.kind == EstimatePath::kReference) {
        result = EstimateColumnGainsReference(c.width, first, last, c.frames, nullptr, ServeFrames(set), c.width);
    } else if (path.kind == EstimatePath::kProduction) {
        result = EstimateColumnGains(c.width, first, last, c.frames, nullptr, ServeFrames(set), c.width);
    } else {
        // The kernel comes from CpuFeatures(), the same call EstimatePaths used to decide whether
        // to list this entry.
        const ReadLinesFn read = SelectReadLines(CpuFeatures());
        // Frames 0..c.frames-1 are read from set.frames, so the set must hold at least c.frames
        // frames.
        for (std::int32_t i = 0; i < c.frames; ++i) result |= read(set.frames[i].data(), c.width, first, last, c.width);
    }
    // The mask is restored before the gain table is reset.
    SetCpuFeatureMask(saved);
    ColumnGainTable = NeutralGains();
    return result;
}

void PrintEstimateTable(const std::vector<EstimatePath>& paths, const std::vector<std::vector<double>>& ms) {
    const std::vector<EstimateCase> cases = EstimateCases();
    std::printf("%-10s %3s %-11s %9s %8s %8s %8s\n", "size", "N", "path", "ms/frame", "GB/s", "x ref", "of pass");
    for (std::size_t c = 0; c < ms.size(); ++c) {
        const EstimateCase& e = cases[c];
        double pass_ms = 0;
        for (std::size_t p = 0; p < paths.size(); ++p)
            if (paths[p].kind == EstimatePath::kReadPass) pass_ms = ms[c][p];
        char label[32];
        std::snprintf(label, sizeof(label), "%dx%d", e.width, e.height);
        // the bytes of the lines read, all three components
        const double bytes = 6.0 * e.width * (e.height - 2 * kMargin);
        // At 1920x1080: 6 * 1920 * 1048 = 12,072,960 bytes. Taking 1 ms gives 12.07 GB/s, since
        // bytes / (ms * 1e6) is bytes per nanosecond.
        for (std::size_t p = 0; p < paths.size(); ++p)
            std::printf("%-10s %3d %-11s %9.3f %8.2f %8.1f %8.2f\n", label, int(e.frames), paths[p].name, ms[c][p],
                        bytes / (ms[c][p] * 1e6), ms[c][0] / ms[c][p], pass_ms > 0 ? pass_ms / ms[c][p] : 0.0);
    }
}
