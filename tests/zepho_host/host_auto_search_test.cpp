// zepho-host --search auto with the real zepho.auf under Wine, on clips made
// from photographs and camera footage under a known column pattern
// (tests/support/clip_scenarios.h): where the gains come from (the filter's
// own search over a range, the pattern learnt from motion, the narrow
// stripes learnt from the picture), what they leave of the pattern, the
// saved block and the summary; where nothing tells the stripes from the
// picture, a refusal with no output at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/clip_scenarios.h"
#include "tests/zepho_host/host_runner.h"

namespace {
constexpr DWORD kLimitMs = 300000;

// Writes the scenario's clip as auto_NAME.y4m; `pattern` receives the gains
// its columns were multiplied by.
std::string WriteScenario(const ClipScenario& s, std::vector<double>* pattern = nullptr, bool stripes = true) {
    Clip clip;
    EXPECT_EQ(MakeScenarioClip(s, stripes, clip), "");
    const std::string path = "auto_" + s.name + ".y4m";
    EXPECT_EQ(WriteY4mClip(clip, path), "");
    if (pattern) *pattern = clip.pattern;
    return path;
}

// The gains of a --gains-csv file, column by column.
std::vector<double> CsvGains(const std::string& csv) {
    std::vector<double> gains;
    std::size_t at = csv.find('\n');
    while (at != std::string::npos && at + 1 < csv.size()) {
        int column = 0, gain = 0;
        if (std::sscanf(csv.c_str() + at + 1, "%d,%d", &column, &gain) != 2) break;
        gains.push_back(gain / 16384.0);
        at = csv.find('\n', at + 1);
    }
    return gains;
}

// The first `count` gains of a saved 8192-byte block.
std::vector<double> BlockGains(const std::string& block, std::size_t count) {
    std::vector<double> gains;
    for (std::size_t x = 0; x < count && 2 * x + 1 < block.size(); ++x)
        gains.push_back(std::int16_t(std::uint8_t(block[2 * x]) | std::uint8_t(block[2 * x + 1]) << 8) / 16384.0);
    return gains;
}

// What the gains leave of the pattern: per column gain × pattern, scaled to
// a mean of 1. Its rms deviation from 1 in percent, and that of its narrow
// part (each column over the mean of the 33 around it), the stripes a
// viewer sees. Gains of 1 leave the pattern's own depth.
struct Left {
    double whole = 100, narrow = 100;
};

Left PatternLeft(const std::vector<double>& gains, const std::vector<double>& pattern) {
    if (gains.size() != pattern.size() || gains.empty()) return {};
    const int n = int(gains.size());
    std::vector<double> kept;
    double mean = 0;
    for (int x = 0; x < n; ++x) mean += (gains[x] * pattern[x]) / n;
    for (int x = 0; x < n; ++x) kept.push_back(gains[x] * pattern[x] / mean);
    Left left{0, 0};
    for (int x = 0; x < n; ++x) {
        double around = 0;
        int count = 0;
        for (int i = std::max(0, x - 16); i <= std::min(n - 1, x + 16); ++i, ++count) around += kept[i];
        left.whole += (kept[x] - 1) * (kept[x] - 1) / n;
        left.narrow += (kept[x] / (around / count) - 1) * (kept[x] / (around / count) - 1) / n;
    }
    left.whole = 100 * std::sqrt(left.whole);
    left.narrow = 100 * std::sqrt(left.narrow);
    return left;
}

// The keys and values of the line "zepho-host: result source=... depth=...".
std::map<std::string, std::string> AutoKeys(const std::string& err) {
    std::map<std::string, std::string> keys;
    const std::size_t at = err.find("zepho-host: result ");
    if (at == std::string::npos) return keys;
    std::istringstream line(err.substr(at + 19, err.find('\n', at) - at - 19));
    for (std::string pair; line >> pair;) {
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) keys[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    return keys;
}

void RemoveOutputs() {
    for (const char* f : {"auto_out.y4m", "auto_out.y4m.part", "auto_gains.csv", "auto_gains.csv.part",
                          "auto_block.bin", "auto_block.bin.part"})
        DeleteFileA(f);
}

// Every clip whose stripes can be told: where the gains came from, and
// what they leave of the pattern: at most 0.35 % where they undo the whole
// pattern, at most half of its narrow part where they undo that alone.
// The block saved with --gains holds the same gains as the table written
// with --gains-csv, and the summary says how sure the analysis was.
TEST(HostAutoSearch, LearnsOrSearchesThePatternOnEveryClipThatShowsIt) {
    struct Case {
        const char* scenario;
        const char* source;  // search, motion or picture
    } cases[] = {
        {"band-under-pan", "search"}, {"sky-gradient", "search"}, {"pan2", "motion"},
        {"letterbox", "motion"},      {"diagonal", "motion"},     {"static", "picture"},
        {"walkers", "picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const ClipScenario* s = FindClipScenario(c.scenario);
        ASSERT_NE(s, nullptr);
        std::vector<double> pattern;
        const std::string clip = WriteScenario(*s, &pattern);
        RemoveOutputs();
        const HostRun run = RunHost("--search auto --gains auto_block.bin --gains-csv auto_gains.csv zepho.auf " + clip +
                                        " auto_out.y4m",
                                    "", "", kLimitMs);
        ASSERT_EQ(run.exit_code, 0u) << run.err;
        const std::map<std::string, std::string> keys = AutoKeys(run.err);
        EXPECT_EQ(keys.count("source") ? keys.at("source") : "", c.source) << run.err;
        EXPECT_NE(run.err.find(" % deep, learnt to within "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(" % expected to remain"), std::string::npos) << run.err;
        EXPECT_TRUE(Exists("auto_out.y4m"));

        const std::vector<double> gains = CsvGains(ReadFile("auto_gains.csv"));
        EXPECT_EQ(BlockGains(ReadFile("auto_block.bin"), gains.size()), gains);
        const Left input = PatternLeft(std::vector<double>(pattern.size(), 1.0), pattern);
        const Left left = PatternLeft(gains, pattern);
        std::printf("  %-15s %-8s input %.3f %% (narrow %.3f %%), left %.3f %% (narrow %.3f %%)\n", c.scenario,
                    c.source, input.whole, input.narrow, left.whole, left.narrow);
        if (std::string(c.source) == "picture") {
            EXPECT_LE(left.narrow, input.narrow / 2) << run.err;
            EXPECT_LT(left.whole, input.whole) << run.err;
            EXPECT_EQ(keys.count("first"), 0u) << "no range searched";
        } else {
            EXPECT_LE(left.whole, 0.35) << run.err;
        }
        if (std::string(c.source) == "search") {
            const int first = std::atoi(keys.at("first").c_str()), last = std::atoi(keys.at("last").c_str());
            EXPECT_GE(first, s->place.first_at_least) << run.err;
            EXPECT_LE(last, s->place.last_at_most) << run.err;
            EXPECT_NE(run.err.find("search at frame "), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("gain table loaded with the gains learnt: gains "), std::string::npos) << run.err;
        }
        DeleteFileA(clip.c_str());
    }
    // A clip of no frame has nothing to choose from.
    WriteFile("auto_empty.y4m", "YUV4MPEG2 W480 H320 F25:1 C420jpeg\n");
    RemoveOutputs();
    const HostRun empty = RunHost("--search auto zepho.auf auto_empty.y4m auto_out.y4m");
    EXPECT_EQ(empty.exit_code, 6u) << empty.err;
    EXPECT_NE(empty.err.find("the clip has no frame to choose a search range from"), std::string::npos) << empty.err;
    EXPECT_FALSE(Exists("auto_out.y4m"));
    DeleteFileA("auto_empty.y4m");
}

// Where nothing tells the stripes from the picture (a still facade whose
// windows stand in columns the whole height; a pan with no stripes at all),
// the run is refused: exit code 6, one line saying why, and no output of
// any kind, through pipes not even the header.
TEST(HostAutoSearch, RefusesWhatItCannotTellAndWritesNothing) {
    struct Case {
        const char* scenario;
        bool stripes;
    } cases[] = {{"still-sensor", true}, {"pan2", false}, {"walkers", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.stripes ? "" : " without stripes"));
        const ClipScenario* s = FindClipScenario(c.scenario);
        ASSERT_NE(s, nullptr);
        const std::string clip = WriteScenario(*s, nullptr, c.stripes);
        RemoveOutputs();
        const HostRun run = RunHost("--search auto --gains-csv auto_gains.csv zepho.auf " + clip + " auto_out.y4m", "", "",
                                    kLimitMs);
        EXPECT_EQ(run.exit_code, 6u) << run.err;
        EXPECT_EQ(run.err.rfind("zepho-host: --search auto: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const char* f : {"auto_out.y4m", "auto_out.y4m.part", "auto_gains.csv", "auto_gains.csv.part"})
            EXPECT_FALSE(Exists(f)) << f;
        std::string out = "untouched";
        const HostRun piped = RunHostPiped("--search auto zepho.auf - -", ReadFile(clip), &out, std::string::npos, kLimitMs);
        EXPECT_EQ(piped.exit_code, 6u) << piped.err;
        EXPECT_TRUE(out.empty()) << out.size() << " bytes";
        DeleteFileA(clip.c_str());
    }
}

// From a pipe the frames within --read-ahead are held for the choice and
// passed through the filter afterwards: the same clip as from the file.
// Where the bound holds too few frames, the refusal says so.
TEST(HostAutoSearch, FromAPipeWithinTheReadAheadBound) {
    const std::string band = WriteScenario(*FindClipScenario("band-under-pan"));
    RemoveOutputs();
    const HostRun from_file = RunHost("--search auto zepho.auf " + band + " auto_out.y4m", "", "", kLimitMs);
    ASSERT_EQ(from_file.exit_code, 0u) << from_file.err;
    const std::string expected = ReadFile("auto_out.y4m");
    std::string piped_out;
    const HostRun piped = RunHostPiped("--search auto zepho.auf - -", ReadFile(band), &piped_out, std::string::npos, kLimitMs);
    ASSERT_EQ(piped.exit_code, 0u) << piped.err;
    EXPECT_TRUE(piped_out == expected) << piped_out.size() << " bytes against " << expected.size() << "\n"
                                       << from_file.err << piped.err;

    // 30 frames of 480 × 320 take 6.6 MiB; 1 MiB holds 4 of them.
    const std::string still = WriteScenario(*FindClipScenario("still-sensor"));
    RemoveOutputs();
    std::string ignored;
    const HostRun bounded = RunHostPiped("--search auto --read-ahead 1 zepho.auf - auto_out.y4m", ReadFile(still),
                                         &ignored, std::string::npos, kLimitMs);
    EXPECT_EQ(bounded.exit_code, 6u) << bounded.err;
    EXPECT_NE(bounded.err.find("4 of this clip at --read-ahead 1 MiB; read the clip from a file, or raise --read-ahead"),
              std::string::npos)
        << bounded.err;
    EXPECT_FALSE(Exists("auto_out.y4m"));
    EXPECT_FALSE(Exists("auto_out.y4m.part"));
    for (const std::string& f : {band, still, std::string("auto_out.y4m")}) DeleteFileA(f.c_str());
}
}  // namespace
