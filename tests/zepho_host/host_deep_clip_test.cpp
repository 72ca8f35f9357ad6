// zepho-host.exe with the real zepho.auf on clips deeper than 8 bits: what
// the correction does to every component (it clears the two low bits) costs
// a 10-bit clip nothing, a 12-bit one those bits of its samples, and a search
// on a 10-bit clip sees the same stripes as on an 8-bit one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/zepho_host/host_runner.h"

namespace {
constexpr int kWidth = 40, kHeight = 24;

std::string Header(const char* tag) {
    return "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F25:1 C" + tag + "\n";
}

void PutSample(std::string& clip, int s) {
    clip += char(s & 0xff);
    clip += char(s >> 8);
}

int SampleAt(const std::string& bytes, std::size_t at) {
    return std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8;
}

// Two frames of random samples of every layout, through the neutral gains at
// strengths 0 and 256: 10 bits come back bit for bit, 12 bits without their
// two low bits (at most 3 of 4095 levels), as the correction clears the two
// low bits of every component and a 12-bit sample is a component as it is.
TEST(HostDeepClip, NeutralCorrectionClearsOnlyTheLowBitsBelowTheHostsPrecision) {
    struct Layout {
        const char* tag;  // without the depth
        const char* name;
        std::size_t samples;  // per frame
    } layouts[] = {
        {"420", "4:2:0", kWidth * kHeight * 3 / 2},
        {"422", "4:2:2", kWidth * kHeight * 2},
        {"444", "4:4:4", kWidth * kHeight * 3},
        {"mono", "mono", kWidth * kHeight},
    };
    for (const Layout& layout : layouts) {
        for (int bits : {10, 12}) {
            const std::string what = std::string(layout.name) + " " + std::to_string(bits) + "-bit";
            const std::string tag = std::string(layout.tag) + (layout.tag[0] == 'm' ? "" : "p") + std::to_string(bits);
            const std::string header = Header(tag.c_str());
            std::string clip = header;
            std::mt19937 rng(bits);
            for (int f = 0; f < 2; ++f) {
                clip += "FRAME\n";
                for (std::size_t i = 0; i < layout.samples; ++i) PutSample(clip, int(rng() % (1u << bits)));
            }
            WriteFile("host_deep.y4m", clip);
            for (const char* strength : {"0", "256"}) {
                const HostRun run = RunHost(std::string("--strength ") + strength + " zepho.auf host_deep.y4m host_deep_out.y4m");
                const std::string& err = run.err;
                ASSERT_EQ(run.exit_code, 0u) << what << ": " << err;
                EXPECT_NE(err.find("2 frames 40x24 " + what), std::string::npos) << err;
                const std::string out = ReadFile("host_deep_out.y4m");
                ASSERT_EQ(out.size(), clip.size()) << what;
                for (std::size_t at = header.size(); at < clip.size(); at += 6 + 2 * layout.samples) {
                    ASSERT_EQ(out.substr(at, 6), "FRAME\n");
                    for (std::size_t i = 0; i < layout.samples; ++i) {
                        const int s = SampleAt(clip, at + 6 + 2 * i);
                        ASSERT_EQ(SampleAt(out, at + 6 + 2 * i), bits == 10 ? s : s & ~3)
                            << what << " at strength " << strength << ", sample " << i;
                    }
                }
            }
        }
    }
}

// Column x of every line carries 4 * (100 + stripe(x)) at 10 bits; the search
// over the dialog's own lines evens the columns out to within 4 levels
// (one 8-bit level).
TEST(HostDeepClip, SearchOnATenBitClipFlattensTheColumns) {
    const std::string header = Header("420p10");
    std::string clip = header + "FRAME\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) PutSample(clip, 4 * (100 + (x * 7 % 5 - 2) * 6));
    for (int i = 0; i < kWidth * kHeight / 2; ++i) PutSample(clip, 512);
    WriteFile("host_deep.y4m", clip);
    const HostRun run = RunHost("--search defaults zepho.auf host_deep.y4m host_deep_out.y4m");
    const std::string& err = run.err;
    ASSERT_EQ(run.exit_code, 0u) << err;
    EXPECT_NE(err.find("gain table replaced"), std::string::npos) << err;
    const std::string out = ReadFile("host_deep_out.y4m");
    ASSERT_EQ(out.size(), clip.size());
    const std::size_t luma = header.size() + 6;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_NEAR(SampleAt(out, luma + 2 * (y * kWidth + x)), SampleAt(out, luma + 2 * y * kWidth), 4)
                << x << "," << y;
    // Neutral chroma stays.
    for (std::size_t i = luma + 2 * kWidth * kHeight; i < out.size(); i += 2) ASSERT_EQ(SampleAt(out, i), 512);
}
}  // namespace
