// The parts of the automatic range choice on small synthetic input: the
// reduction of a frame at every depth, the shift between two profiles, the
// frames the analysis asks for, its refusals where it has too little to go
// on, and the prediction of the estimation's truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/auto_search/auto_search.h"
#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/range_score.h"
#include "tools/auto_search/shift_match.h"

namespace {
// A plane of width × height samples at `bits`, sample(x, y) given.
template <class Sample>
std::vector<std::uint8_t> Plane(int width, int height, int bits, Sample sample) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned s = sample(x, y);
            bytes.push_back(std::uint8_t(s));
            if (bits > 8) bytes.push_back(std::uint8_t(s >> 8));
        }
    return bytes;
}

TEST(AutoSearchReduction, BlockSumsAndLinesInHostScaleAtEveryDepth) {
    // 3 columns, 33 lines: two full blocks, the 33rd line left out. Sample
    // (x, y) is y + x at 8 bits, scaled to the depth, so every depth gives
    // the same host values: 16 (y + x). Line 5 holds 8-bit 253, 254, 255:
    // the last two are clipped.
    for (int bits : {8, 10, 12, 16}) {
        const auto sample = [&](int x, int y) { return unsigned(y == 5 ? 253 + x : y + x) << (bits - 8); };
        const std::vector<std::uint8_t> bytes = Plane(3, 33, bits, sample);
        std::vector<std::uint16_t> sums(2 * 3);
        std::vector<std::uint32_t> clipped(2);
        std::vector<float> line_means(32);
        std::vector<std::uint16_t> line_clipped(32);
        ReduceLumaToBlocks({bytes.data(), 3, 33, bits},
                           {sums.data(), clipped.data(), line_means.data(), line_clipped.data()});
        for (int x = 0; x < 3; ++x) {
            // Block 0: Σ y over 0..15 is 120, line 5 holds 253 + x, not 5 + x.
            EXPECT_EQ(sums[x], 16 * (120 + 16 * x + 248)) << bits << " bits, column " << x;
            EXPECT_EQ(sums[3 + x], 16 * (376 + 16 * x)) << bits << " bits, column " << x;
        }
        EXPECT_EQ(clipped[0], 2u) << bits;
        EXPECT_EQ(clipped[1], 0u) << bits;
        EXPECT_EQ(line_clipped[5], 2u) << bits;
        EXPECT_FLOAT_EQ(line_means[0], 16.0f) << bits;  // mean of 0, 1, 2
        EXPECT_FLOAT_EQ(line_means[5], 16.0f * 254) << bits;
        EXPECT_FLOAT_EQ(line_means[31], 16.0f * 32) << bits;
    }
}

TEST(AutoSearchReduction, AWordAboveTheDepthReadsAsItsLargestSample) {
    // 10 bits: 0xffff in every sample reads as 1023, host 4092, clipped.
    const std::vector<std::uint8_t> bytes(2 * 4 * 16, 0xff);
    std::vector<std::uint16_t> sums(4);
    std::uint32_t clipped = 0;
    std::vector<float> line_means(16);
    std::vector<std::uint16_t> line_clipped(16);
    ReduceLumaToBlocks({bytes.data(), 4, 16, 10}, {sums.data(), &clipped, line_means.data(), line_clipped.data()});
    for (std::uint16_t sum : sums) EXPECT_EQ(sum, 16 * 4092);
    EXPECT_EQ(clipped, 64u);
    EXPECT_FLOAT_EQ(line_means[0], 4092.0f);
}

// A smooth scene profile, continuous in x, and its copy moved by d.
float Scene(double x) { return float(std::sin(0.21 * x + 1) + 0.6 * std::sin(0.047 * x) + 0.3 * std::cos(0.5 * x)); }

Profile SceneProfile(int width, double moved) {
    Profile p;
    for (int x = 0; x < width; ++x) {
        p.value.push_back(Scene(x - moved));
        p.weight.push_back(1);
    }
    return p;
}

TEST(AutoSearchShift, FindsTheShiftToAFractionOfAPixel) {
    for (double d : {5.0, -3.25, 12.5, 0.75, -27.0}) {
        const ShiftEstimate e = FindShift(SceneProfile(400, 0), SceneProfile(400, d), 64);
        ASSERT_TRUE(e.found) << d;
        EXPECT_NEAR(e.shift, d, 0.05) << d;
        EXPECT_GT(e.quality, 0.95) << d;
        const ShiftEstimate refined = RefineShift(SceneProfile(400, 0), SceneProfile(400, d), d + 1.4);
        EXPECT_NEAR(refined.shift, d, 0.05) << d;
    }
}

TEST(AutoSearchShift, UnrelatedProfilesMatchPoorlyAndLeftOutColumnsDoNotCount) {
    Profile noise = SceneProfile(400, 0);
    unsigned state = 7;
    for (float& v : noise.value) {
        state = state * 1103515245u + 12345u;
        v = float((state >> 8) % 1000) / 500.0f - 1;
    }
    EXPECT_LT(FindShift(SceneProfile(400, 0), noise, 64).quality, 0.5);

    // Columns of g left out (weight 0) hold garbage that must not matter.
    Profile g = SceneProfile(400, 6);
    for (int x = 100; x < 160; ++x) {
        g.value[x] = 50;
        g.weight[x] = 0;
    }
    EXPECT_NEAR(FindShift(SceneProfile(400, 0), g, 64).shift, 6, 0.05);
}

TEST(AutoSearchFrames, TheFirstSixteenThenSpreadToTheLastWithinTheBudget) {
    AutoSearch search;
    search.Begin(1920, 1080, 8, 300);
    std::vector<int> wanted;
    for (int f = -1; f <= 300; ++f)
        if (search.Wants(f)) wanted.push_back(f);
    ASSERT_GE(wanted.size(), 48u);
    EXPECT_LE(wanted.size(), 96u);
    for (int f = 0; f < 16; ++f) EXPECT_EQ(wanted[f], f);
    EXPECT_EQ(wanted.back(), 299);
    for (std::size_t i = 1; i < wanted.size(); ++i) EXPECT_LT(wanted[i - 1], wanted[i]);

    search.Begin(320, 240, 10, 10);  // a new clip forgets the old
    for (int f = 0; f < 10; ++f) EXPECT_TRUE(search.Wants(f));
    EXPECT_FALSE(search.Wants(10));
}

// A clip of `frames` frames of `width` × `height` at 8 bits whose picture
// moves right by 3 pixels a frame: a few refusals need no photograph.
AutoChoice ChooseOnMovingBars(int width, int height, int frames, unsigned level) {
    AutoSearch search;
    search.Begin(width, height, 8, frames);
    for (int f = 0; f < frames; ++f) {
        if (!search.Wants(f)) continue;
        const std::vector<std::uint8_t> bytes = Plane(width, height, 8, [&](int x, int y) {
            return level ? unsigned(level + 40 * std::sin(0.05 * (x - 3 * f)) + 20 * std::sin(0.3 * y)) : 0u;
        });
        search.Add(f, {bytes.data(), width, height, 8});
    }
    return search.Choose();
}

TEST(AutoSearchRefusals, TooLittleToGoOn) {
    struct Case {
        const char* what;
        int width, height, frames;
        unsigned level;
    };
    const Case cases[] = {
        {"one frame", 320, 240, 1, 120},
        {"no frame", 320, 240, 0, 120},
        {"a frame of two blocks", 320, 32, 30, 120},
        {"black throughout", 320, 240, 30, 0},
    };
    for (const Case& c : cases) {
        const AutoChoice choice = ChooseOnMovingBars(c.width, c.height, c.frames, c.level);
        EXPECT_FALSE(choice.found) << c.what;
        EXPECT_NE(choice.refusal.find("--search FIRST,LAST,FRAMES"), std::string::npos) << c.what;
    }
}

TEST(AutoSearchRefusals, FramesItDidNotAskForOrOfAnotherSizeAreIgnored) {
    AutoSearch search;
    search.Begin(64, 64, 8, 1);
    const std::vector<std::uint8_t> bytes(64 * 64, 100);
    search.Add(5, {bytes.data(), 64, 64, 8});  // not wanted
    search.Add(0, {bytes.data(), 32, 64, 8});  // another width
    EXPECT_FALSE(search.Choose().found);
}

// The estimation's truncation of luma ÷ N as the prediction models it, on
// `frames` reduced frames of 3 blocks × 64 columns: column x holds host
// level 1920 + 16 (x mod 7) in every line (the pattern learnt, so that
// nothing but the arithmetic is left), moved by ±`swing` on alternate
// frames. A flat column's v mod N is the same in all its pixels, so its
// average errs by it whole: about √((N² − g²) ÷ 12) ÷ 1950 (the mean
// level) with g = gcd(step, N). A column that swings far over N averages the errors out.
double PredictedTruncation(int frames, int step, int swing) {
    constexpr int kWidth = 64, kBlocks = 3;
    std::vector<ReducedFrame> reduced(frames);
    ScoreInput input;
    for (int f = 0; f < frames; ++f) {
        ReducedFrame& r = reduced[f];
        r.frame = f;
        r.clipped.assign(kBlocks, 0);
        for (int b = 0; b < kBlocks; ++b)
            for (int x = 0; x < kWidth; ++x)
                r.sums.push_back(std::uint16_t(16 * (1920 + 16 * (x % 7) + (f % 2 ? swing : -swing))));
    }
    for (int x = 0; x < kWidth; ++x) input.stripe_gain.push_back((1920 + 16 * (x % 7)) / 1920.0);
    input.frames = &reduced;
    input.width = kWidth;
    input.blocks = kBlocks;
    input.first_usable = 0;
    input.last_usable = kBlocks - 1;
    input.sample_step = step;
    return PredictRange(input, 0, kBlocks - 1, frames);
}

TEST(AutoSearchPrediction, TruncationErrsWholeOnFlatColumnsAndAveragesOutOnMovingOnes) {
    struct Case {
        int frames, step, swing;
        double low, high;  // percent
    };
    const Case cases[] = {
        {16, 16, 0, 0, 0.05},     // 8 bits, N divides 16: nothing truncated
        {100, 16, 0, 1.3, 1.7},   // 8 bits, g = 4: √(9984 ÷ 12) ÷ 1950 = 1.48 %
        {100, 16, 256, 0, 0.05},  // the same, swinging by ±256: (N² − g²) ÷ (12 N L) is tiny
        {16, 4, 0, 0.2, 0.26},    // 10 bits, g = 4: √(240 ÷ 12) ÷ 1950 = 0.23 %
        {4, 4, 0, 0, 0.05},       // 10 bits, N divides 4
        {25, 1, 4, 0.2, 0.26},    // 12 bits, a swing of ±4 keeps exp(−4π² · 16 ÷ 625) = 0.36 of 624 ÷ 12: 0.22 %
    };
    for (const Case& c : cases) {
        const double predicted = PredictedTruncation(c.frames, c.step, c.swing);
        EXPECT_GE(predicted, c.low) << c.frames << " frames, step " << c.step << ", swing " << c.swing;
        EXPECT_LE(predicted, c.high) << c.frames << " frames, step " << c.step << ", swing " << c.swing;
    }
}
}  // namespace
