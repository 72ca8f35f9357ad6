// Every conversion path against the reference on random frames of many
// shapes, every layout and depth: the same pixels and the same planes, and
// nothing written outside them. Guards lie before and after the planes and
// the frame, and between the frame's lines where the pitch exceeds the width;
// planes and frames start at odd offsets, never assumed aligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/cpu_paths.h"
#include "tools/y4m/y4m.h"
#include "tools/y4m/yc_convert.h"

namespace {
constexpr std::uint8_t kGuardByte = 0xa5;
constexpr YcPixel kGuardPixel = {0x5a5a, -0x5a5b, 0x1234};
constexpr int kGuard = 7;  // guard bytes or pixels on each side

bool Same(const std::vector<YcPixel>& a, const std::vector<YcPixel>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(YcPixel)) == 0;
}

struct Shape {
    const char* tag;
    int width, height, pitch;
};

// Planes of random bytes: deep samples take any 16-bit value, above 2^N - 1 too.
std::vector<std::uint8_t> GuardedPlanes(const Y4mFormat& format, std::mt19937& rng, bool random) {
    std::vector<std::uint8_t> planes(1 + 2 * kGuard + format.FrameBytes(), kGuardByte);
    if (random)
        for (std::size_t i = 0; i < format.FrameBytes(); ++i) planes[1 + kGuard + i] = std::uint8_t(rng());
    return planes;
}

std::span<std::uint8_t> Inside(const Y4mFormat& format, std::vector<std::uint8_t>& planes) {
    return {planes.data() + 1 + kGuard, format.FrameBytes()};
}

// Components anywhere in 16 bits, or near the range a clip gives, where the
// rounding and clamping decide.
std::int16_t RandomComponent(std::mt19937& rng) {
    switch (rng() % 3) {
    case 0: return std::int16_t(rng());
    case 1: return std::int16_t(int(rng() % 4400) - 2200);
    default: return std::int16_t(int(rng() % 4400) - 150);
    }
}

struct YcConvertRandom : PathTest<YcPath> {};
INSTANTIATE_TEST_SUITE_P(YcPaths, YcConvertRandom, ::testing::ValuesIn(kYcPaths), PathName<YcPath>);

TEST_P(YcConvertRandom, MatchesTheReference) {
    std::mt19937 rng(20261212);
    const char* tags[] = {"C420jpeg", "C422", "C444", "Cmono", "C420p10", "C422p10", "C444p9", "Cmono10",
                          "C420p12", "C422p14", "C444p16", "Cmono16", "C420p16", "C444p12", "Cmono9"};
    const int widths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 47, 48, 49, 63, 100, 1921};
    const YcPath& path = GetParam();
    for (const char* tag : tags) {
        for (int width : widths) {
            const int height = width > 100 ? 2 : 1 + int(rng() % 5);
            const int pitch = width + int(rng() % 3) * 5;  // equal to or beyond the width
            Y4mFormat format;
            ASSERT_EQ(ParseY4mHeader("YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                                         " " + tag,
                                     format),
                      "");
            SCOPED_TRACE(std::string(path.name) + " " + tag + " " + std::to_string(width) + "x" +
                         std::to_string(height) + " pitch " + std::to_string(pitch));
            const std::size_t frame_pixels = std::size_t(pitch) * height;

            // Planes to pixels: guards between the lines and around the frame stay.
            std::vector<std::uint8_t> planes = GuardedPlanes(format, rng, true);
            std::vector<YcPixel> expected(frame_pixels + 2 * kGuard, kGuardPixel), got = expected;
            PlanesToYc_c(format, Inside(format, planes), expected.data() + kGuard, pitch);
            path.kernels.planes_to_yc(format, Inside(format, planes), got.data() + kGuard, pitch);
            ASSERT_TRUE(Same(got, expected));

            // Pixels to planes: random components, the guards of the planes stay.
            std::vector<YcPixel> frame(frame_pixels + 2 * kGuard + 1);
            for (YcPixel& p : frame) p = {RandomComponent(rng), RandomComponent(rng), RandomComponent(rng)};
            std::vector<std::uint8_t> planes_c = GuardedPlanes(format, rng, false), planes_path = planes_c;
            YcToPlanes_c(format, frame.data() + kGuard + 1, pitch, Inside(format, planes_c));
            path.kernels.yc_to_planes(format, frame.data() + kGuard + 1, pitch, Inside(format, planes_path));
            ASSERT_EQ(planes_path, planes_c);
            for (int i = 0; i < 1 + kGuard; ++i) ASSERT_EQ(planes_c[i], kGuardByte);
            for (int i = 0; i < kGuard; ++i) ASSERT_EQ(planes_c[planes_c.size() - 1 - i], kGuardByte);
        }
    }
}

// The dispatching entries, forced onto the path with the feature mask, hold
// it in their table and give the reference's bits.
TEST_P(YcConvertRandom, TheEntriesForcedOntoItGiveTheReferenceResult) {
    const ScopedCpuMask forced(GetParam().needs);
    EXPECT_EQ(PathHolding(kYcPaths, CurrentYcConversion()), GetParam().name);
    std::mt19937 rng(7);
    for (const char* header : {"YUV4MPEG2 W37 H5 C420jpeg", "YUV4MPEG2 W35 H3 C422p10", "YUV4MPEG2 W19 H2 C444p16"}) {
        Y4mFormat format;
        ASSERT_EQ(ParseY4mHeader(header, format), "");
        const int pitch = format.width + 4;
        std::vector<std::uint8_t> planes = GuardedPlanes(format, rng, true);
        std::vector<YcPixel> pixels(std::size_t(pitch) * format.height, kGuardPixel), edited = pixels;
        PlanesToYc_c(format, Inside(format, planes), pixels.data(), pitch);
        for (YcPixel& p : edited) p = {RandomComponent(rng), RandomComponent(rng), RandomComponent(rng)};
        std::vector<std::uint8_t> edited_planes = GuardedPlanes(format, rng, false);
        YcToPlanes_c(format, edited.data(), pitch, Inside(format, edited_planes));
        std::vector<YcPixel> got(pixels.size(), kGuardPixel);
        PlanesToYc(format, Inside(format, planes), got.data(), pitch);
        EXPECT_TRUE(Same(got, pixels)) << header;
        std::vector<std::uint8_t> got_planes = GuardedPlanes(format, rng, false);
        YcToPlanes(format, edited.data(), pitch, Inside(format, got_planes));
        EXPECT_EQ(got_planes, edited_planes) << header;
    }
}

TEST(YcTable, HoldsTheWidestPathTheFeaturesAllow) {
    constexpr TableCase kCases[] = {
        {0u, "c"},
        {kCpuSse2, "c"},
        {kCpuSse2 | kCpuSse41, "sse41"},
        {kCpuAvx2, "avx2"},
        {kCpuSse2 | kCpuSse41 | kCpuAvx2 | kCpuAvx512 | kCpuSlowZmmMultiply, "avx2"},
    };
    for (const TableCase& c : kCases)
        EXPECT_EQ(PathHolding(kYcPaths, YcConversionFor(c.features)), c.path) << CpuFeatureNames(c.features);
}
}  // namespace
