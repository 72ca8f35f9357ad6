// The host's own measure of a search and the summary it prints, on the
// worked cases of the estimation: one frame of one line, whose luminance
// values are the column averages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zepho_host/search_report.h"

namespace {
std::vector<YcPixel> Line(std::initializer_list<int> luma) {
    std::vector<YcPixel> line;
    for (int y : luma) line.push_back({std::int16_t(y), 0, 0});
    return line;
}

TEST(SearchReport, CountsTheColumnsLeftAtOneAndWhy) {
    struct Case {
        std::vector<YcPixel> line;
        std::vector<std::int16_t> gains;  // as the filter writes them
        int below_16, above_limit;
        double smallest, largest;
    } cases[] = {
        // Target 100: the last column's average is below 16.
        {Line({100, 120, 80, 10}), {16384, 13653, 20480, 16384}, 1, 0, 13653 / 16384.0, 20480 / 16384.0},
        // Target 800: the third column's quotient, 32768, is above 32737.
        {Line({1000, 1000, 400}), {13107, 13107, 16384}, 0, 1, 13107 / 16384.0, 1.0},
        // The column at the threshold is not counted, its quotient 44470 is too large.
        {Line({84, 21, 30}), {11117, 16384, 31129}, 0, 1, 11117 / 16384.0, 31129 / 16384.0},
        // An average of exactly 16 is divided.
        {Line({15, 16, 20, 24}), {16384, 18432, 14745, 12288}, 1, 0, 0.75, 18432 / 16384.0},
    };
    for (const Case& c : cases) {
        ColumnMeasure measure;
        measure.Arm(0, 0, 1, int(c.line.size()), 1);
        measure.Add(c.line.data(), int(c.line.size()));
        const SearchSummary s = Summarize(measure, c.gains.data());
        EXPECT_EQ(s.columns, int(c.line.size()));
        EXPECT_EQ(s.below_16, c.below_16);
        EXPECT_EQ(s.above_limit, c.above_limit);
        EXPECT_DOUBLE_EQ(s.smallest, c.smallest);
        EXPECT_DOUBLE_EQ(s.largest, c.largest);
    }
}

// Per-pixel truncation over frames and lines, the range in either order and
// cut to the frame, as the filter reads it.
TEST(SearchReport, MeasuresWithTheFiltersArithmetic) {
    ColumnMeasure measure;
    measure.Arm(5, -3, 3, 2, 2);  // lines 0..1 of a 2-line frame, 3 frames
    const std::vector<YcPixel> frame = {{100, 0, 0}, {-5, 0, 0}, {101, 0, 0}, {-5, 0, 0}};
    for (int f = 0; f < 3; ++f) measure.Add(frame.data(), 2);
    EXPECT_EQ(measure.Average(0), (33 * 3 + 33 * 3) / 2);  // 100 ÷ 3 and 101 ÷ 3 truncate to 33
    EXPECT_EQ(measure.Average(1), -1 * 3 * 2 / 2);         // -5 ÷ 3 truncates to -1

    ColumnMeasure outside;
    outside.Arm(10, 20, 1, 2, 2);
    EXPECT_FALSE(outside.Armed());
}

TEST(SearchReport, RmsAndTheLine) {
    ColumnMeasure measure;
    measure.Arm(0, 0, 1, 2, 1);
    const std::vector<YcPixel> line = Line({100, 100});
    measure.Add(line.data(), 2);
    const std::int16_t gains[2] = {16384 + 1638, 16384 - 1638};  // ±0.1 (to 4 digits)
    const SearchSummary s = Summarize(measure, gains);
    EXPECT_NEAR(s.rms_percent, 9.998, 0.001);
    EXPECT_EQ(Describe(s), "2 columns measured: gains 0.900 to 1.100, rms deviation from 1.0 10.00 %; 0 left at 1.0 "
                           "(0 with an average below 16, 0 with a quotient above 32737)");
    EXPECT_EQ(GainsCsv(gains, 2), "column,gain,gain/16384\n0,18022,1.099976\n1,14746,0.900024\n");
}
}  // namespace
