// zepho-host --search auto with the real zepho.auf under Wine, on clips made
// from photographs under the known column pattern of
// tests/support/striped_clip.h: the gains it measures are checked against
// the pattern, beside those of the range picked by hand for each clip; the
// clips where no range can tell the stripes from the picture are refused
// with no output at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/clip_scenarios.h"
#include "tests/zepho_host/host_runner.h"

namespace {
constexpr DWORD kLimitMs = 300000;

// Writes the scenario's clip as auto_NAME.y4m.
std::string WriteScenario(const ClipScenario& s) {
    GreyPhoto photo;
    std::string problem = ReadPgm(PhotoPath(s.photo), photo);
    EXPECT_EQ(problem, "");
    const std::string path = "auto_" + s.name + ".y4m";
    problem = WriteY4mClip(MakeStripedClip(photo, s.recipe), path);
    EXPECT_EQ(problem, "");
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

// How far the gains are from undoing the pattern: the rms over the columns
// of gain × pattern, scaled to a mean of 1, less 1, in percent. The input's
// own figure (gains of 1) is the pattern's depth, 5.1 %.
double ResidualPercent(const std::vector<double>& gains) {
    if (gains.empty()) return 100;
    std::vector<double> product;
    for (std::size_t x = 0; x < gains.size(); ++x) product.push_back(gains[x] * StripeGain(int(x)));
    double mean = 0, squares = 0;
    for (double p : product) mean += p / double(product.size());
    for (double p : product) squares += (p / mean - 1) * (p / mean - 1);
    return 100 * std::sqrt(squares / double(product.size()));
}

void RemoveOutputs() {
    for (const char* f : {"auto_out.y4m", "auto_out.y4m.part", "auto_gains.csv", "auto_gains.csv.part"}) DeleteFileA(f);
}

// The chosen lines of the summary: "auto: lines FIRST-LAST, FRAMES frame(s) from frame START".
bool ChosenRange(const std::string& err, int& first, int& last, int& frames, int& start) {
    const std::size_t at = err.find("auto: lines ");
    return at != std::string::npos &&
           std::sscanf(err.c_str() + at, "auto: lines %d-%d, %d frame%*[s ]from frame %d", &first, &last, &frames, &start) == 4;
}

double Figure(const std::string& err, const char* before_text) {
    const std::size_t at = err.find(before_text);
    return at == std::string::npos ? -1 : std::atof(err.c_str() + at + std::string(before_text).size());
}

// Every clip a range can be found for: the gains come within 1.25 times the
// hand-picked range's residual (or 0.35 %) of the pattern, the chosen lines
// keep off the black bars and the edges, the host's depth after is below
// the depth before, and the summary tells why and how sure, and what the
// gains leave of the learnt pattern.
TEST(HostAutoSearch, MeasuresThePatternOnEveryUsableClip) {
    struct Case {
        const char* scenario;
        int lowest, highest;  // the chosen lines must lie within these
    } cases[] = {
        {"band-under-pan", 1, 318},
        {"sky-gradient", 1, 318},
        {"pan-no-band", 1, 318},
        {"letterbox", 40, 279},  // the black bars are lines 0-39 and 280-319
        {"band-10bit", 1, 318},
        {"fence", 1, 318},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const ClipScenario* s = FindClipScenario(c.scenario);
        ASSERT_NE(s, nullptr);
        const std::string clip = WriteScenario(*s);
        RemoveOutputs();
        const HostRun run = RunHost("--search auto --gains-csv auto_gains.csv zepho.auf " + clip + " auto_out.y4m", "", "",
                                    kLimitMs);
        ASSERT_EQ(run.exit_code, 0u) << run.err;
        int first = 0, last = 0, frames = 0, start = 0;
        ASSERT_TRUE(ChosenRange(run.err, first, last, frames, start)) << run.err;
        EXPECT_GE(first, c.lowest) << run.err;
        EXPECT_LE(last, c.highest) << run.err;
        EXPECT_LE(start + frames, s->recipe.frames) << run.err;
        EXPECT_NE(run.err.find(" % deep, "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(" % expected to remain"), std::string::npos) << run.err;
        const double before = Figure(run.err, "stripe depth in the chosen lines and frames ");
        const double after = Figure(run.err, " % before, ");
        EXPECT_GT(before, 0) << run.err;
        EXPECT_LE(after, before) << run.err;
        EXPECT_TRUE(Exists("auto_out.y4m"));
        const double automatic = ResidualPercent(CsvGains(ReadFile("auto_gains.csv")));
        // The guard's figure: what the gains leave of the pattern the
        // analysis learnt, near what they leave of the true one, and well
        // within the half of the depth beyond which the host refuses.
        const double depth = Figure(run.err, "; stripes ");
        const double left = Figure(run.err, "the gains leave ");
        EXPECT_GT(depth, 4) << run.err;
        EXPECT_GE(left, 0) << run.err;
        EXPECT_NEAR(left, automatic, 0.3) << run.err;
        EXPECT_LE(left, 0.1 * depth) << run.err;

        const HandRange& h = s->hand;
        const std::string hand_range = std::to_string(h.first) + "," + std::to_string(h.last) + "," +
                                       std::to_string(h.frames) + "@" + std::to_string(h.start);
        const HostRun by_hand = RunHost("--search " + hand_range + " --gains-csv auto_gains.csv zepho.auf " + clip +
                                            " auto_out.y4m", "", "", kLimitMs);
        ASSERT_EQ(by_hand.exit_code, 0u) << by_hand.err;
        const double hand = ResidualPercent(CsvGains(ReadFile("auto_gains.csv")));
        std::printf("  %-15s auto lines %d-%d, %d frames @%d: residual %.3f %%; by hand %s: %.3f %%\n", c.scenario,
                    first, last, frames, start, automatic, hand_range.c_str(), hand);
        EXPECT_LE(automatic, std::max(1.25 * hand, 0.35)) << run.err;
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

// Where nothing tells the stripes from the picture, the run is refused:
// exit code 6, one line saying what to do, and no output of any kind.
TEST(HostAutoSearch, RefusesWhatItCannotMeasureAndWritesNothing) {
    for (const char* name : {"static", "short-pan"}) {
        SCOPED_TRACE(name);
        const ClipScenario* s = FindClipScenario(name);
        ASSERT_NE(s, nullptr);
        const std::string clip = WriteScenario(*s);
        RemoveOutputs();
        const HostRun run = RunHost("--search auto --gains-csv auto_gains.csv zepho.auf " + clip + " auto_out.y4m", "", "",
                                    kLimitMs);
        EXPECT_EQ(run.exit_code, 6u) << run.err;
        EXPECT_EQ(run.err.rfind("zepho-host: --search auto: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const char* f : {"auto_out.y4m", "auto_out.y4m.part", "auto_gains.csv", "auto_gains.csv.part"})
            EXPECT_FALSE(Exists(f)) << f;
        // Through pipes, standard output gets nothing either: the refusal
        // comes before the header.
        std::string out = "untouched";
        const HostRun piped = RunHostPiped("--search auto zepho.auf - -", ReadFile(clip), &out, std::string::npos, kLimitMs);
        EXPECT_EQ(piped.exit_code, 6u) << piped.err;
        EXPECT_TRUE(out.empty()) << out.size() << " bytes";
        DeleteFileA(clip.c_str());
    }
}

// From a pipe the frames within --read-ahead are held for the choice and
// passed through the filter afterwards: the same clip as from the file.
// Below what the clip needs, the choice is refused with a word about
// the bound.
TEST(HostAutoSearch, FromAPipeWithinTheReadAheadBound) {
    const std::string band = WriteScenario(*FindClipScenario("band-under-pan"));
    RemoveOutputs();
    const HostRun from_file = RunHost("--search auto zepho.auf " + band + " auto_out.y4m", "", "", kLimitMs);
    ASSERT_EQ(from_file.exit_code, 0u) << from_file.err;
    const std::string expected = ReadFile("auto_out.y4m");
    std::string piped_out;
    const HostRun piped = RunHostPiped("--search auto zepho.auf - -", ReadFile(band), &piped_out, std::string::npos, kLimitMs);
    ASSERT_EQ(piped.exit_code, 0u) << piped.err;
    EXPECT_TRUE(piped_out == expected);

    // 160 frames of 480 × 320 take 35 MiB; 1 MiB holds 4 of them, too few
    // for a pan without a flat band.
    const std::string pan = WriteScenario(*FindClipScenario("pan-no-band"));
    RemoveOutputs();
    std::string ignored;
    const HostRun bounded =
        RunHostPiped("--search auto --read-ahead 1 zepho.auf - auto_out.y4m", ReadFile(pan), &ignored, std::string::npos, kLimitMs);
    EXPECT_EQ(bounded.exit_code, 6u) << bounded.err;
    EXPECT_NE(bounded.err.find("4 of this clip at --read-ahead 1 MiB; read the clip from a file, or raise --read-ahead"),
              std::string::npos)
        << bounded.err;
    EXPECT_FALSE(Exists("auto_out.y4m"));
    EXPECT_FALSE(Exists("auto_out.y4m.part"));
    for (const std::string& f : {band, pan, std::string("auto_out.y4m")}) DeleteFileA(f.c_str());
}
}  // namespace
