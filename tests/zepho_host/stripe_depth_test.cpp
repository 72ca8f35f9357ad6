// The stripe depth the host reports and judges --search auto by: column
// sums of luma planes as the clip stores them, the depth of column means,
// the depth the filter's gains are predicted to leave, and what they leave
// of the pattern the analysis learnt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zepho_host/auto_summary.h"
#include "tools/zepho_host/harm_guard.h"
#include "tools/zepho_host/stripe_depth.h"

namespace {
TEST(StripeDepth, RmsOfTheColumnMeansOverTheirMeanLeavingOutDarkColumns) {
    struct Case {
        std::vector<double> means;
        int bits;
        double percent;
    } cases[] = {
        {{100, 100, 100}, 8, 0},
        // (0, +0.1, -0.1, 0): sqrt(0.02 / 4) = 7.07 %
        {{100, 110, 90, 100}, 8, 100 * std::sqrt(0.005)},
        // A black column (below 16 / 16 at 8 bits, below 1) is left out.
        {{0.5, 100, 110, 90, 100}, 8, 100 * std::sqrt(0.005)},
        {{15.9, 100, 110, 90, 100}, 12, 100 * std::sqrt(0.005)},
        {{16, 16, 48}, 12, 100 * std::sqrt((0.4 * 0.4 * 2 + 0.8 * 0.8) / 3)},  // mean 26.67: -0.4, -0.4, +0.8
        {{3, 3}, 10, 0},  // all below 4 at 10 bits: nothing to measure
        {{}, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StripeDepthPercent(c.means, c.bits), c.percent, 1e-9) << c.means.size() << " columns";
}

TEST(StripeDepth, ColumnSumsOfTheChosenLinesIn8And16BitPlanes) {
    // A 3 × 4 plane; lines 1..2 are summed (given the wrong way round).
    const std::vector<std::uint8_t> plane8 = {9, 9, 9,  //
                                              10, 20, 30, 12, 22, 32,  //
                                              9, 9, 9};
    ColumnSums sums;
    sums.Arm(2, 1, 3, 4, 8);
    sums.AddPlane(plane8.data());
    sums.AddPlane(plane8.data());
    EXPECT_EQ(sums.Frames(), 2);
    EXPECT_DOUBLE_EQ(sums.Mean(0), 11);
    EXPECT_DOUBLE_EQ(sums.Mean(1), 21);
    EXPECT_DOUBLE_EQ(sums.Mean(2), 31);

    // Two little-endian bytes per sample: 1000 and 1020 in column 0, the
    // lines past the frame's last cut away.
    std::vector<std::uint8_t> plane16;
    for (int v : {1000, 1, 1020, 3}) plane16.push_back(std::uint8_t(v)), plane16.push_back(std::uint8_t(v >> 8));
    sums.Arm(0, 40, 2, 2, 10);
    sums.AddPlane(plane16.data());
    EXPECT_DOUBLE_EQ(sums.Mean(0), 1010);
    EXPECT_DOUBLE_EQ(sums.Mean(1), 2);
    // Column 1 is below 16 / 4 at 10 bits: only column 0 is measured.
    EXPECT_DOUBLE_EQ(StripeDepthPercent(sums), 0);

    // A word above the depth's largest sample reads as that sample (1023 at
    // 10 bits), as the host reads it for the filter: 0xffff in column 1.
    plane16 = {0xe8, 0x03, 0xff, 0xff, 0xe8, 0x03, 0xff, 0x03};
    sums.Arm(0, 1, 2, 2, 10);
    sums.AddPlane(plane16.data());
    EXPECT_DOUBLE_EQ(sums.Mean(0), 1000);
    EXPECT_DOUBLE_EQ(sums.Mean(1), 1023);
}

TEST(StripeDepth, PredictedAfterTheGainsAtEveryStrength) {
    // Host luma 2000, 2200, 1800 of one line; the gains that flatten them
    // to 2000, and a column left at 1.0.
    const std::vector<YcPixel> line = {{2000, 0, 0}, {2200, 0, 0}, {1800, 0, 0}};
    ColumnMeasure measure;
    measure.Arm(0, 0, 1, 3, 1);
    measure.Add(line.data(), 3);
    const std::int16_t flattening[] = {16384, 14895, 18204}, one_left[] = {16384, 16384, 18204};
    struct Case {
        const std::int16_t* gains;
        int strength;
        double depth;
    } cases[] = {
        {flattening, 256, 0.01},  // the gains' own rounding
        {flattening, 0, 100 * std::sqrt(0.02 / 3)},
        {flattening, 128, 50 * std::sqrt(0.02 / 3)},
        // 2000, 2200, 2000 over their mean 6200 / 3: -1/31, +2/31, -1/31
        {one_left, 256, 100 * std::sqrt((2.0 / (31 * 31) + 4.0 / (31 * 31)) / 3)},
    };
    EXPECT_NEAR(StripeDepthPercent(Means(measure), 12), 100 * std::sqrt(0.02 / 3), 1e-9);
    for (const Case& c : cases)
        EXPECT_NEAR(StripeDepthPercent(CorrectedMeans(measure, c.gains, c.strength), 12), c.depth, 0.02)
            << "strength " << c.strength;
}

TEST(StripeDepth, RefusesOnlyADeeperResult) {
    EXPECT_EQ(HarmRefusal(2.5, 0.1, 10, 20, 3, 5, "left"), "");
    EXPECT_EQ(HarmRefusal(2.5, 2.5, 10, 20, 3, 5, "left"), "");
    EXPECT_EQ(HarmRefusal(0.5, 0.51, 10, 20, 3, 5, "would leave"),
              "--search auto: the correction would leave lines 10-20 of frames 3-7 more uneven than they were (stripe "
              "depth 0.51 % after, 0.50 % before); nothing is written: give a range over a flat region with --search "
              "FIRST,LAST,FRAMES, or search a longer clip of moving picture");
}

TEST(StripeDepth, WhatTheGainsLeaveOfTheLearntPattern) {
    // The pattern 1.6, 0.8, 0.8, 0.8 (mean 1): deviations 0.6, −0.2 × 3,
    // rms sqrt(0.48 / 4) = 34.64 %. Its exact inverse is 10240, 20480 × 3.
    const std::vector<double> pattern = {1.6, 0.8, 0.8, 0.8};
    const double depth = 100 * std::sqrt(0.12);
    struct Case {
        const char* what;
        std::vector<std::int16_t> gains;
        int columns;
        double left, depth;
    } cases[] = {
        {"the inverse", {10240, 20480, 20480, 20480}, 4, 0, depth},
        {"the inverse at half the scale", {5120, 10240, 10240, 10240}, 4, 0, depth},
        {"a failed search: every gain 1.0", {16384, 16384, 16384, 16384}, 4, depth, depth},
        // r = 1, 1, 1.2, 0.8: the scene's unevenness carved in, sqrt(0.08 / 4).
        {"the range's own picture", {10240, 20480, 24576, 16384}, 4, 100 * std::sqrt(0.02), depth},
        // A column left at 1.0 keeps its 0.8: r = 1, 1, 1, 0.8, mean 0.95;
        // deviations 1/19 × 3 and −3/19: sqrt((3 + 9) / 361 / 4) = √3 / 19.
        {"one column left at 1.0", {10240, 20480, 20480, 16384}, 4, 100 * std::sqrt(3.0) / 19, depth},
        // A negative gain counts as 0: r = 0, 1, 1, 1, mean 3/4; deviations
        // −1 and 1/3 × 3: sqrt((1 + 3/9) / 4) = 1 / √3.
        {"a negative gain", {-5, 20480, 20480, 20480}, 4, 100 / std::sqrt(3.0), depth},
        {"no brightness left", {0, 0, 0, 0}, 4, 100, depth},
        // The first two columns only: p = 1.6, 0.8 over their mean 1.2,
        // 4/3 and 2/3: 33.33 % deep.
        {"two columns measured", {10240, 20480, 0, 0}, 2, 0, 100.0 / 3},
        {"more columns than the pattern", {10240, 20480, 20480, 20480, 0}, 5, 0, depth},
        {"no column", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const PatternLeft left = PatternLeftByGains(pattern, c.gains.data(), c.columns);
        EXPECT_NEAR(left.left_percent, c.left, 1e-9) << c.what;
        EXPECT_NEAR(left.depth_percent, c.depth, 1e-9) << c.what;
    }
    const std::int16_t gains[] = {16384, 16384};
    const PatternLeft none = PatternLeftByGains({}, gains, 2);
    EXPECT_EQ(none.left_percent, 0) << "no pattern learnt";
    EXPECT_EQ(none.depth_percent, 0) << "no pattern learnt";
}

TEST(StripeDepth, RefusesGainsThatLeaveMoreThanHalfThePattern) {
    struct Case {
        double left, depth;
        bool refused;
    } cases[] = {
        {0.1, 5, false}, {2.5, 5, false}, {2.51, 5, true}, {5, 5, true}, {14, 5, true}, {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternHarmRefusal({c.left, c.depth}, 16, 303, 0, 1).empty(), !c.refused)
            << c.left << " of " << c.depth;
    EXPECT_EQ(PatternHarmRefusal({9.02, 5.12}, 16, 303, 0, 1),
              "--search auto: the search over lines 16-303 of 1 frame from frame 0 would leave 9.02 % of column "
              "pattern in the clip against its 5.12 % stripes (more than half: the gains follow the picture there, "
              "not the stripes); nothing is written: give a range over a flat region with --search FIRST,LAST,FRAMES, "
              "or search a longer clip of moving picture");
    EXPECT_NE(PatternHarmRefusal({3, 5}, 8, 99, 2, 16).find("lines 8-99 of 16 frames from frame 2"),
              std::string::npos);
}

TEST(StripeDepth, TheChoiceInOnePhraseAndInKeys) {
    AutoChoice band;
    band.found = true;
    band.first = 250, band.last = 289, band.frames = 5, band.start = 3;
    band.stripe_depth_percent = 3.1, band.expected_residual_percent = 0.123, band.pattern_uncertainty_percent = 0.046;
    band.why = "flat band: lines 250-289 are the same across the width";
    EXPECT_EQ(DescribeAutoChoice(band),
              "auto: the filter's search over lines 250-289, 5 frames from frame 3 (flat band: lines 250-289 are the "
              "same across the width); stripes 3.10 % deep, learnt to within 0.05 %, 0.12 % expected to remain");
    EXPECT_EQ(AutoChoiceKeys(band),
              "source=search depth=3.100 uncertainty=0.046 expected=0.123 first=250 last=289 frames=5 start=3");
    AutoChoice many = band;
    many.reason = AutoReason::kManyFrames, many.why = "", many.frames = 1;
    EXPECT_EQ(DescribeAutoChoice(many),
              "auto: the filter's search over lines 250-289, 1 frame from frame 3 (many frames); stripes 3.10 % deep, "
              "learnt to within 0.05 %, 0.12 % expected to remain");
    AutoChoice learnt = band;
    learnt.source = GainSource::kPicture, learnt.why = "the narrow stripes learnt from the picture";
    EXPECT_EQ(DescribeAutoChoice(learnt),
              "auto: the narrow stripes learnt from the picture, put into the gain block; narrow stripes 3.10 % deep, "
              "learnt to within 0.05 %, 0.12 % expected to remain");
    EXPECT_EQ(AutoChoiceKeys(learnt), "source=picture depth=3.100 uncertainty=0.046 expected=0.123");
    learnt.source = GainSource::kMotion;
    EXPECT_EQ(AutoChoiceKeys(learnt), "source=motion depth=3.100 uncertainty=0.046 expected=0.123");
    EXPECT_EQ(SearchKeys(289, 250, 1, 7), "source=search first=289 last=250 frames=1 start=7");
}
}  // namespace
