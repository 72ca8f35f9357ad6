// zepho-host.exe with the real zepho.auf, run as a separate process under
// Wine on tiny clips that the test writes itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/zepho_host/host_runner.h"

namespace {
constexpr int kWidth = 40, kHeight = 24, kFrames = 3;

// Column x of every line carries luminance 100 * pattern(x): a flat picture
// under a stripe pattern of +-12 %; chroma varies by column so that its
// round trip is checked too.
int Striped(int x) { return 100 + (x * 7 % 5 - 2) * 6 + (x % 3 == 0 ? 5 : 0); }

std::string StripedClip(int frames = kFrames) {
    std::string clip = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) + " F25:1 C420jpeg\n";
    for (int f = 0; f < frames; ++f) {
        clip += "FRAME\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) clip += char(Striped(x));
        for (int plane = 0; plane < 2; ++plane)
            for (int i = 0; i < kWidth / 2 * kHeight / 2; ++i) clip += char(96 + plane * 40 + i % 20);
    }
    return clip;
}

// Per-column means of the luminance of frame `f` of a clip StripedClip() laid out.
std::vector<double> ColumnMeans(const std::string& clip, int f) {
    const std::size_t header = clip.find('\n') + 1, frame = 6 + kWidth * kHeight * 3 / 2;
    std::vector<double> means(kWidth);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            means[x] += std::uint8_t(clip[header + f * frame + 6 + y * kWidth + x]) / double(kHeight);
    return means;
}

class HostEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile("host_striped.y4m", StripedClip());
        DeleteFileA("host_out.y4m");
        DeleteFileA("host_gains.bin");
    }
};

// The search over the default lines of frame 0 measures the stripes; the
// output is flat within 1 level in every frame, chroma comes back unchanged,
// and a run with the saved gain block gives the same clip, also through pipes.
TEST_F(HostEndToEnd, SearchFlattensTheColumnsAndTheSavedBlockReproducesIt) {
    const HostRun searched = RunHost("--search defaults --gains host_gains.bin zepho.auf host_striped.y4m host_out.y4m");
    ASSERT_EQ(searched.exit_code, 0u) << searched.err;
    EXPECT_NE(searched.err.find("3 frames 40x24 4:2:0"), std::string::npos) << searched.err;
    EXPECT_NE(searched.err.find("dialog offered 16,7,1, confirmed 16,7,1): gain table replaced"), std::string::npos) << searched.err;
    const std::string out = ReadFile("host_out.y4m");
    const std::string in = StripedClip();
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(ReadFile("host_gains.bin").size(), 8192u);
    for (int f = 0; f < kFrames; ++f) {
        const std::vector<double> means = ColumnMeans(out, f);
        for (int x = 0; x < kWidth; ++x) EXPECT_NEAR(means[x], means[0], 1.0) << "frame " << f << " column " << x;
    }
    const std::size_t chroma = in.find('\n') + 1 + 6 + kWidth * kHeight;
    EXPECT_EQ(out.substr(chroma, kWidth * kHeight / 2), in.substr(chroma, kWidth * kHeight / 2));

    const HostRun loaded = RunHost("--gains host_gains.bin zepho.auf host_striped.y4m host_again.y4m");
    ASSERT_EQ(loaded.exit_code, 0u) << loaded.err;
    EXPECT_NE(loaded.err.find("no search"), std::string::npos) << loaded.err;
    EXPECT_TRUE(ReadFile("host_again.y4m") == out);

    const HostRun piped = RunHost("--gains host_gains.bin zepho.auf - -", "host_striped.y4m", "host_piped.y4m");
    ASSERT_EQ(piped.exit_code, 0u) << piped.err;
    EXPECT_TRUE(ReadFile("host_piped.y4m") == out);
}

// Typed values reach the filter: lines 2..5 of 2 frames from frame 1, the
// first and last line given the wrong way round.
TEST_F(HostEndToEnd, TypedSearchValuesAndStartFrame) {
    const HostRun run = RunHost("--search 5,2,2@1 --strength 128 zepho.auf host_striped.y4m host_out.y4m");
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_NE(run.err.find("search at frame 1 (dialog offered 16,7,1, confirmed 5,2,2): gain table replaced"), std::string::npos)
        << run.err;
    // Frame 0 passed before the search, with the neutral table: unchanged.
    const std::string out = ReadFile("host_out.y4m"), in = StripedClip();
    const std::size_t frame = 6 + kWidth * kHeight * 3 / 2, header = in.find('\n') + 1;
    EXPECT_EQ(out.substr(0, header + frame), in.substr(0, header + frame));
    // Half strength halves the stripes: within 1 level of half the input's spread.
    const std::vector<double> before = ColumnMeans(in, 1), after = ColumnMeans(out, 1);
    for (int x = 0; x < kWidth; ++x) EXPECT_NEAR(after[x] - after[0], (before[x] - before[0]) / 2, 1.0) << x;
}

// The summary after a search tells how it went, and its figures are those
// of the saved block: column 0 is black (an average below 16), column 1 so
// dark that its gain would exceed the limit; both are left at 1.0. The CSV
// lists every measured column's gain.
TEST_F(HostEndToEnd, TheSummaryAndTheCsvTellTheSavedBlock) {
    std::string clip = "YUV4MPEG2 W40 H24 F25:1 C420jpeg\nFRAME\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) clip += char(x == 0 ? 0 : x == 1 ? 45 : Striped(x));
    clip += std::string(kWidth * kHeight / 2, char(128));
    WriteFile("host_dark.y4m", clip);
    const HostRun run = RunHost("--search defaults --gains host_gains.bin --gains-csv host_gains.csv zepho.auf "
                                "host_dark.y4m host_out.y4m");
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    const std::string block = ReadFile("host_gains.bin");
    ASSERT_EQ(block.size(), 8192u);
    std::int16_t gains[4096];
    std::memcpy(gains, block.data(), sizeof gains);
    EXPECT_EQ(gains[0], 16384);
    EXPECT_EQ(gains[1], 16384);
    double smallest = 2, largest = 0, squares = 0;
    std::string csv = "column,gain,gain/16384\n";
    for (int x = 0; x < kWidth; ++x) {
        const double g = gains[x] / 16384.0;
        smallest = std::min(smallest, g), largest = std::max(largest, g), squares += (g - 1) * (g - 1);
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d,%.6f\n", x, gains[x], g);
        csv += line;
    }
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "40 columns measured: gains %.3f to %.3f, rms deviation from 1.0 %.2f %%; 2 left at 1.0 "
                  "(1 with an average below 16, 1 with a quotient above 32737)",
                  smallest, largest, 100 * std::sqrt(squares / kWidth));
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err << "\n  wanted: " << expected;
    EXPECT_EQ(ReadFile("host_gains.csv"), csv);
}

// Without a search, --gains-csv lists the whole table as loaded: all 4096
// columns of the block, also those beyond the clip's width.
TEST_F(HostEndToEnd, TheCsvWithoutASearchListsTheWholeLoadedTable) {
    std::int16_t gains[4096];
    std::string csv = "column,gain,gain/16384\n";
    for (int x = 0; x < 4096; ++x) {
        gains[x] = std::int16_t(8192 + 5 * x);  // 0.5 up to 1.75
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d,%.6f\n", x, gains[x], gains[x] / 16384.0);
        csv += line;
    }
    WriteFile("host_gains.bin", std::string(reinterpret_cast<const char*>(gains), sizeof gains));
    DeleteFileA("host_gains.csv");
    const HostRun run = RunHost("--gains host_gains.bin --gains-csv host_gains.csv zepho.auf host_striped.y4m host_out.y4m");
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_NE(run.err.find("no search"), std::string::npos) << run.err;
    const std::string written = ReadFile("host_gains.csv");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4097);
    EXPECT_EQ(written, csv);
}

// A bad command line or clip. A plug-in or gain block that cannot be used
// is in host_faults_test.cpp.
TEST_F(HostEndToEnd, EveryBadInputGetsItsMessageAndExitCodeAndNoOutput) {
    const std::string clip = StripedClip(1);
    const std::string header = clip.substr(0, clip.find('\n') + 1);
    struct Case {
        const char* what;
        std::string input;  // written to host_bad.y4m
        std::string args;   // before the plug-in, input and output
        std::string plugin;
        DWORD exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"strength above 256", clip, "--strength 257", "zepho.auf", 2, "strength '257' is not a number from 0 to 256"},
        {"strength not a number", clip, "--strength 12x", "zepho.auf", 2, "strength '12x'"},
        {"search with two values", clip, "--search 1,2", "zepho.auf", 2, "search '1,2' is not"},
        {"search at a negative frame", clip, "--search defaults@-1", "zepho.auf", 2, "search 'defaults@-1'"},
        {"unknown option", clip, "--fast", "zepho.auf", 2, "unknown option --fast"},
        {"empty input", "", "", "zepho.auf", 4, "empty input"},
        {"not a clip", "RIFF....WAVEfmt \n", "", "zepho.auf", 4, "no YUV4MPEG2 signature"},
        {"header cut short", "YUV4MPEG2 W40 H24", "", "zepho.auf", 4, "truncated header"},
        {"4:1:1 clip", "YUV4MPEG2 W40 H24 C411\n", "", "zepho.auf", 4, "C411 is not supported"},
        {"too wide", "YUV4MPEG2 W8192 H24\n", "", "zepho.auf", 4, "width '8192'"},
        {"frame cut short", clip + clip.substr(header.size(), 100), "", "zepho.auf", 4,
         "frame 1: truncated frame: 94 of 1440 bytes"},
        {"bad frame header", clip + "FRAMES\n", "", "zepho.auf", 4, "frame 1: malformed frame header"},
        {"search past the end", clip, "--search defaults@1", "zepho.auf", 6, "the search at frame 1 never ran"},
        {"search of no frame", clip, "--search 16,20,0", "zepho.auf", 6, "did not replace the gain table"},
        {"search of a black band", header + "FRAME\n" + std::string(1440, '\0'), "--search defaults", "zepho.auf", 6,
         "did not replace the gain table"},
    };
    for (const Case& c : cases) {
        WriteFile("host_bad.y4m", c.input);
        const HostRun run = RunHost(c.args + " " + c.plugin + " host_bad.y4m host_out.y4m");
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        if (c.exit_code != 2) EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_FALSE(Exists("host_out.y4m")) << c.what;
        EXPECT_FALSE(Exists("host_out.y4m.part")) << c.what;
    }
    const HostRun missing_input = RunHost("zepho.auf nothere.y4m host_out.y4m");
    EXPECT_EQ(missing_input.exit_code, 4u);
    EXPECT_NE(missing_input.err.find("cannot read nothere.y4m"), std::string::npos) << missing_input.err;
}

TEST(HostInfo, PrintsTheFilterTextsInUtf8) {
    const HostRun run = RunHost("--info zepho.auf", "", "host_info.txt");
    ASSERT_EQ(run.exit_code, 0u) << run.err;
    const std::string info = ReadFile("host_info.txt");
    EXPECT_NE(info.find("name: \u30bc\u30d5\u30a9(\u7e26\u7dda)\u9664\u53bb\n"), std::string::npos) << info;
    EXPECT_NE(info.find("track 0: \u5f37\u3055 (default 256)\n"), std::string::npos) << info;
    EXPECT_NE(info.find("button 0: \u30bc\u30d5\u30a9\u306e\u691c\u7d22\n"), std::string::npos) << info;
}
}  // namespace
