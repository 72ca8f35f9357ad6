/*
 * Pairs each frame size with each strength to make the table's rows, builds a frame of
 * pseudo-random pixels and gains wired into a filter table and record, lists the entries to time
 * and runs one under its feature mask; the printed table reads results.ms by row in BenchCases()
 * order and by column in path order.
 */
#include "bench/correction/frame_bench.h"

#include <cstdio>
#include <cstring>

#include "bench/correction/load_store_pass.h"
#include "correction/column_gain_table.h"
#include "correction/blend_line.h"
#include "cpu/cpu_features.h"
#include "correction/process_frame.h"

std::vector<BenchCase> BenchCases() {
    std::vector<BenchCase> cases;
    for (FrameSize size : kFrameSizes)
        for (std::int32_t strength : kBenchStrengths) cases.push_back({size, strength});
    return cases;
}

BenchFrame::BenchFrame(BenchCase c) : pixels(std::size_t(c.size.width) * c.size.height) {
    const FrameSize size = c.size;
    track_values[0] = c.strength;
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run times the same pixels; the high
    // bits give Y in 0..4095 (>> 20) and chroma in -1024..1023 (>> 21, minus 1024).
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (YcPixel& p : pixels)
        p = {std::int16_t(next() >> 20), std::int16_t(std::int32_t(next() >> 21) - 1024),
             std::int16_t(std::int32_t(next() >> 21) - 1024)};
    // next() % 28642 lands in 0..28641, so the gains run from 4096 to 32737.
    for (std::int16_t& gain : ColumnGainTable) gain = std::int16_t(4096 + next() % (32737 - 4096 + 1));
    // These pointers lead into this object and into the shared ColumnGainTable, so a copy of a
    // BenchFrame would still point at the original's track_values.
    table.track_values = track_values;
    table.extra_data = ColumnGainTable.data();
    record.frame = pixels.data();
    record.width = size.width;
    record.height = size.height;
    record.pitch = size.width;
}

std::vector<BenchPath> CoreBenchPaths() {
    std::vector<BenchPath> paths;
    for (const BlendPath& path : kBlendPaths)
        if (PathRuns(path.needs, CpuFeatures())) paths.push_back({path.name, ProcessFrame, path.needs});
    paths.push_back({"dispatched", ProcessFrame, ~0u});
    paths.push_back({"load/store", LoadStoreFrame, ~0u});
    return paths;
}

void RunPath(const BenchPath& path, BenchFrame& frame) {
    const unsigned saved = CpuFeatureMask();
    SetCpuFeatureMask(path.cpu_mask);
    path.entry(&frame.table, &frame.record);
    SetCpuFeatureMask(saved);
}

void PrintBenchTable(const BenchResults& results) {
    const std::vector<BenchCase> cases = BenchCases();
    std::printf("%-12s %8s %-12s %10s %8s %9s %8s\n", "size", "strength", "path", "ms/frame", "GB/s", "x scalar",
                "of pass");
    for (std::size_t c = 0; c < results.ms.size(); ++c) {
        const FrameSize size = cases[c].size;
        const std::vector<double>& ms = results.ms[c];
        double pass_ms = 0;
        for (std::size_t p = 0; p < results.paths.size(); ++p)
            if (std::strcmp(results.paths[p].name, "load/store") == 0) pass_ms = ms[p];
        char label[32];
        std::snprintf(label, sizeof(label), "%dx%d", size.width, size.height);
        for (std::size_t p = 0; p < results.paths.size(); ++p) {
            // frame bytes per second: each byte is read once and written once
            const double gbps = 6.0 * size.width * size.height / (ms[p] * 1e6);
            std::printf("%-12s %8d %-12s %10.3f %8.2f %9.1f %8.2f\n", label, int(cases[c].strength),
                        results.paths[p].name, ms[p], gbps, ms[0] / ms[p], pass_ms / ms[p]);
        }
    }
}
