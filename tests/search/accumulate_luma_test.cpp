// Every path's luminance ÷ N against the plain signed division: all 65536
// luminances for a set of N, and line widths around each vector step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "search/accumulate_luma.h"
#include "tests/correction/page_end_buffer.h"
#include "tests/search/accumulate_paths.h"

namespace {
constexpr std::int32_t kLine = 4096;

struct AccumulateLumaTest : PathTest<AccumulatePath> {};
INSTANTIATE_TEST_SUITE_P(AccumulatePaths, AccumulateLumaTest, ::testing::ValuesIn(kAccumulatePaths),
                         PathName<AccumulatePath>);

std::vector<std::int32_t> DivisorsToCheck() {
    std::vector<std::int32_t> n;
    for (std::int32_t i = 1; i <= 64; ++i) n.push_back(i);
    for (std::int32_t p : {67, 101, 127, 251, 257, 1021, 4099, 9973, 16381, 32749}) n.push_back(p);
    for (std::int32_t i = 7; i <= 16; ++i) n.push_back(std::int32_t{1} << i);
    for (std::int32_t v : {100, 1000, 16383, 32767, 32769, 65535, 65537, 1 << 20, 2147483647}) n.push_back(v);
    return n;
}

TEST_P(AccumulateLumaTest, EveryLuminanceDividesExactly) {
    // 16 lines of 4096 pixels hold each of the 65536 luminances once; the
    // colour components hold values whose quotient would show if read.
    std::vector<YcPixel> line(kLine);
    std::vector<std::int32_t> sums(kLine);
    const AccumulatePath& path = GetParam();
    for (std::int32_t n : DivisorsToCheck()) {
        const LumaDivisor divisor = LumaDivisorFor(n);
        std::int32_t wrong = 0;
        for (std::int32_t base = -32768; base < 32768; base += kLine) {
            for (std::int32_t x = 0; x < kLine; ++x) {
                line[x] = {static_cast<std::int16_t>(base + x), 32767, -32768};
                sums[x] = x - 2048;  // the quotient is added, not stored
            }
            path.kernels(sums.data(), line.data(), kLine, divisor);
            for (std::int32_t x = 0; x < kLine; ++x)
                if (sums[x] != x - 2048 + (base + x) / n && wrong++ < 3)
                    ADD_FAILURE() << path.name << ": " << base + x << " / " << n << " gave "
                                  << sums[x] - (x - 2048);
        }
        EXPECT_EQ(wrong, 0) << path.name << ", N = " << n;
    }
}

TEST_P(AccumulateLumaTest, EveryWidthTouchesExactlyItsColumns) {
    // Widths 0..100 cover the vector steps of 8, 16 and 32 and every tail. The
    // line is exactly `width` pixels long (a read past it is out of bounds
    // under AddressSanitizer) and the sums after the width stay as they were.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> luma(-32768, 32767);
    const AccumulatePath& path = GetParam();
    for (std::int32_t n : {1, 3, 30}) {
        for (std::int32_t width = 0; width <= 100; ++width) {
            std::vector<YcPixel> line(width);
            for (YcPixel& p : line) p = {static_cast<std::int16_t>(luma(random)), 1, 1};
            std::vector<std::int32_t> expected(width + 16, 12345), sums = expected;
            AccumulateLuma_div(expected.data(), line.data(), width, LumaDivisorFor(n));
            path.kernels(sums.data(), line.data(), width, LumaDivisorFor(n));
            EXPECT_EQ(sums, expected) << path.name << ", N = " << n << ", width " << width;
        }
    }
}

TEST_P(AccumulateLumaTest, NothingPastTheLineOrTheSumsIsTouched) {
    // The line and the sums each end where an inaccessible page begins, so
    // that a read or write past either faults, also one by a masked vector
    // access that AddressSanitizer does not see.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> luma(-32768, 32767);
    const AccumulatePath& path = GetParam();
    for (std::int32_t n : {1, 30}) {
        for (std::int32_t width = 1; width <= 100; ++width) {
            std::vector<YcPixel> pixels(width);
            for (YcPixel& p : pixels) p = {static_cast<std::int16_t>(luma(random)), 1, 1};
            std::vector<std::int32_t> expected(width, 777);
            AccumulateLuma_div(expected.data(), pixels.data(), width, LumaDivisorFor(n));

            PageEndBuffer<YcPixel> line(width);
            PageEndBuffer<std::int32_t> sums(width);
            std::copy(pixels.begin(), pixels.end(), line.data());
            std::fill(sums.data(), sums.data() + width, 777);
            path.kernels(sums.data(), line.data(), width, LumaDivisorFor(n));
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), sums.data()))
                << path.name << ", N = " << n << ", width " << width;
        }
    }
}

TEST_P(AccumulateLumaTest, SumsWrapAt32Bits) {
    const AccumulatePath& path = GetParam();
    std::vector<YcPixel> line(16, YcPixel{32767, 0, 0});
    std::vector<std::int32_t> sums(16, 2147483647);
    path.kernels(sums.data(), line.data(), 16, LumaDivisorFor(1));
    EXPECT_EQ(sums, std::vector<std::int32_t>(16, -2147450882)) << path.name;  // 2^31 - 1 + 32767 - 2^32
}

// The table holds the widest path the features allow, also with the trait
// of slow 512-bit multiplication: the estimation has one per pixel at most
// and measured fastest on AVX-512 there too.
TEST(AccumulateTable, HoldsTheWidestPathTheFeaturesAllow) {
    constexpr TableCase kCases[] = {
        {0u, "c"},
        {kCpuSse2, "sse2"},
        {kCpuSse41, "sse41"},
        {kCpuSse2 | kCpuSse41, "sse41"},
        {kCpuSse2 | kCpuAvx2, "avx2"},
        {kCpuSse2 | kCpuSse41 | kCpuAvx2 | kCpuAvx512, "avx512"},
        {kCpuSse2 | kCpuSse41 | kCpuAvx2 | kCpuAvx512 | kCpuSlowZmmMultiply, "avx512"},
    };
    for (const TableCase& c : kCases)
        EXPECT_EQ(PathHolding(kAccumulatePaths, AccumulateLumaFor(c.features)), c.path) << CpuFeatureNames(c.features);
}

TEST_P(AccumulateLumaTest, TheTableHoldsThePathItsMaskForces) {
    const ScopedCpuMask forced(GetParam().needs);
    EXPECT_EQ(PathHolding(kAccumulatePaths, CurrentAccumulateLuma()), GetParam().name);
}
}  // namespace
