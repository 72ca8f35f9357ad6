// The host's own measure of a search against the filter's estimation, on
// random frames: for any range of lines and frames, the gains the host
// derives from its measure by the estimation's rule are, column by column,
// the gains the estimation writes (its reference and its dispatched path),
// columns left at 1.0 included. The frames hold every kind of column: dark
// ones (averages below 16), ones far below the target (quotients above the
// limit), negative luminance, and ordinary ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "correction/column_gain_table.h"
#include "search/estimate_column_gains.h"
#include "tools/zepho_host/search_report.h"

namespace {
// The frames the services hand out: frame f of width × height, pitch = width.
std::vector<std::vector<YcPixel>> served;
int served_current = 0;

YcPixel* ZEPHO_CDECL ServeFrame(EditHandle, std::int32_t number, std::int32_t offset) {
    const int f = number + offset;
    return f >= 0 && f < int(served.size()) ? served[f].data() : nullptr;
}
std::int32_t ZEPHO_CDECL CurrentFrame(EditHandle) { return served_current; }

TEST(SearchReportRandom, TheHostsMeasureGivesTheEstimationsGains) {
    std::mt19937 random(20261213);
    HostServiceTable services{};
    services.frame_image = ServeFrame;
    services.current_frame = CurrentFrame;
    int edit_tag = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int width = std::uniform_int_distribution<int>(1, 96)(random);
        const int height = std::uniform_int_distribution<int>(1, 12)(random);
        const int frames = std::uniform_int_distribution<int>(1, 7)(random);
        // Each column has a level of its own, then noise: some dark, some
        // bright, a few below zero.
        std::vector<int> level(static_cast<std::size_t>(width));
        for (int& l : level) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            l = kind == 0 ? std::uniform_int_distribution<int>(-40, 40)(random)
                : kind == 1 ? std::uniform_int_distribution<int>(40, 600)(random)
                            : std::uniform_int_distribution<int>(1500, 4095)(random);
        }
        served.assign(std::size_t(frames + 1), std::vector<YcPixel>(std::size_t(width) * height));
        for (auto& frame : served)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int v = level[x] + std::uniform_int_distribution<int>(-60, 60)(random);
                    frame[std::size_t(y) * width + x] = {std::int16_t(std::min(v, 4095)), 0, 0};
                }
        int first = std::uniform_int_distribution<int>(0, height - 1)(random);
        int last = std::uniform_int_distribution<int>(0, height - 1)(random);
        if (first > last) std::swap(first, last);
        served_current = std::uniform_int_distribution<int>(0, 1)(random);
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(width) + " columns, lines " +
                     std::to_string(first) + "-" + std::to_string(last) + ", " + std::to_string(frames) + " frames");

        ColumnMeasure measure;
        measure.Arm(first, last, frames, width, height);
        for (int i = 0; i < frames; ++i) measure.Add(served[std::size_t(served_current + i)].data(), width);
        const std::vector<std::int16_t> expected = GainsOfTheRule(measure);
        for (auto estimate : {EstimateColumnGainsReference, EstimateColumnGains}) {
            ColumnGainTable = NeutralGains();
            if (estimate(width, first, last, frames, &edit_tag, &services, width) != 1) {
                // The estimation replaces nothing only where no column counts.
                for (int x = 0; x < width; ++x) EXPECT_LE(measure.Average(x), 0);
                continue;
            }
            for (int x = 0; x < width; ++x) ASSERT_EQ(ColumnGainTable[x], expected[std::size_t(x)]) << "column " << x;
        }
    }
}
}  // namespace
