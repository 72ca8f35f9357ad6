// The automatic choice on the test clips of tests/support/clip_scenarios.h:
// photographs panning, drifting, shaking, zooming, turning and still, and
// camera footage, each under a known column pattern and also clean. The
// clip is corrected as the choice says (the plug-in's own search and
// correction, or the learnt gains given to its correction) and measured
// against the clean clip: every correction leaves less column pattern,
// fewer fine stripes and a higher PSNR than the input had, and does what
// the scenario's verdict asks; the clean clip is refused or left as it was
// (at most 0.5 % of pattern). The learnt pattern's confidence figures are
// checked against the truth too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/search_measure.h"
#include "tools/auto_search/narrow_stripes.h"

namespace {
struct Figures {
    double residual, fine, psnr;
};

Figures Measure(const Clip& clip, const Clip& clean) {
    return {ResidualPercent(clip, clean), FineStripesPercent(clip, clean), LumaPsnr(clip, clean)};
}

// The true pattern's depth as the choice reports it: the rms of its log
// gains (the narrow part alone for the narrow stripes of the picture), in
// percent.
double TrueDepthPercent(const Clip& striped, GainSource source) {
    std::vector<double> log_gain;
    for (double g : striped.pattern) log_gain.push_back(std::log(g));
    double mean = 0;
    for (double l : log_gain) mean += l / double(log_gain.size());
    for (double& l : log_gain) l -= mean;
    if (source == GainSource::kPicture) log_gain = NarrowPart(log_gain);
    double squares = 0;
    for (double l : log_gain) squares += l * l / double(log_gain.size());
    return 100 * std::sqrt(squares);
}

bool Overlaps(const AutoChoice& c, int first, int last) { return c.first <= last && c.last >= first; }

// A range of the filter's search where the scenario allows it.
void CheckPlace(const ClipScenario& s, const AutoChoice& c, int height) {
    const Place& p = s.place;
    EXPECT_GE(c.first, std::max(8, p.first_at_least)) << "the frame's top edge, or the scene's";
    EXPECT_LE(c.last, std::min(height - 9, p.last_at_most)) << "the frame's bottom edge, or the scene's";
    EXPECT_LE(c.first, c.last);
    EXPECT_GE(c.frames, p.min_frames);
    EXPECT_EQ(c.start, 0);
    if (p.avoid_first >= 0) {
        EXPECT_FALSE(Overlaps(c, p.avoid_first, p.avoid_last)) << "lines that are not flat";
    }
    if (p.flat_band) {
        EXPECT_EQ(c.reason, AutoReason::kFlatBand);
    }
}

// The refusal: one line that says what to do instead.
void CheckRefusal(const AutoChoice& c) {
    EXPECT_FALSE(c.found) << c.why;
    EXPECT_NE(c.refusal.find("--search FIRST,LAST,FRAMES"), std::string::npos) << c.refusal;
    EXPECT_EQ(c.refusal.find('\n'), std::string::npos);
    // Halves that disagree are told of stripes deep enough to correct; under
    // that, the clip shows none to speak of.
    if (c.refusal.find("disagree") != std::string::npos) {
        EXPECT_GE(c.stripe_depth_percent, 0.2) << c.refusal;
    }
}

// What the verdict asks beyond doing no harm.
void CheckVerdict(const ClipScenario& s, const AutoChoice& c, const Clip& striped, const Clip& clean,
                  const Figures& input, const Figures& out) {
    const Figures floor = Measure(CorrectWithTruePattern(striped), clean);
    switch (s.verdict) {
        case Verdict::kRange: {
            ASSERT_EQ(c.source, GainSource::kSearch) << c.why;
            const double hand = ResidualPercent(SearchAndCorrect(striped, s.hand), clean);
            EXPECT_LE(out.residual, std::max(1.25 * hand, 0.35)) << "hand " << hand;
            break;
        }
        case Verdict::kWhole:
            EXPECT_LE(out.residual, std::max(0.35, 1.25 * floor.residual)) << "floor " << floor.residual;
            EXPECT_GE(out.psnr, input.psnr + 3);
            break;
        case Verdict::kMost:
            EXPECT_LE(out.residual, input.residual / 6);
            EXPECT_GE(out.psnr, input.psnr + 3);
            break;
        case Verdict::kFine:
            EXPECT_LE(input.fine - out.fine, input.fine - floor.fine);
            EXPECT_GE(input.fine - out.fine, 0.65 * (input.fine - floor.fine)) << "floor " << floor.fine;
            break;
        case Verdict::kBetter:
        case Verdict::kRefused: break;
    }
    if (c.source == GainSource::kSearch) CheckPlace(s, c, striped.height);
}

// How sure it said it was: the depth it saw is the true one (of the narrow
// stripes alone, from the picture), to within the input's tenth, and the
// expected residual no more than half of it.
void CheckConfidence(const AutoChoice& c, const Clip& striped, const Figures& input) {
    EXPECT_NEAR(c.stripe_depth_percent, TrueDepthPercent(striped, c.source), 0.1 * input.residual);
    EXPECT_LE(c.expected_residual_percent, 0.5 * c.stripe_depth_percent);
    EXPECT_LE(c.pattern_uncertainty_percent, 0.35 * c.stripe_depth_percent);
    EXPECT_FALSE(c.why.empty());
    EXPECT_EQ(c.pattern.size(), std::size_t(striped.width));
    if (c.source != GainSource::kSearch) {
        EXPECT_EQ(c.gains.size(), std::size_t(striped.width));
    }
}

class AutoSearchClips : public ::testing::TestWithParam<ClipScenario> {};

TEST_P(AutoSearchClips, CorrectsAsItsVerdictSaysAndInventsNoStripes) {
    const ClipScenario& s = GetParam();
    Clip striped, clean;
    const std::string problem = MakeScenarioClip(s, true, striped) + MakeScenarioClip(s, false, clean);
    if (problem.find("FFmpeg") != std::string::npos) GTEST_SKIP() << problem;
    ASSERT_EQ(problem, "");

    const AutoChoice choice = RunAutoSearch(striped);
    const Figures input = Measure(striped, clean);
    if (s.verdict == Verdict::kRefused) {
        CheckRefusal(choice);
    } else if (choice.found || s.verdict != Verdict::kBetter) {
        ASSERT_TRUE(choice.found) << choice.refusal;
        const Figures out = Measure(CorrectAsChosen(striped, choice), clean);
        SCOPED_TRACE(std::string(GainSourceName(choice.source)) + ": " + choice.why + "; residual " +
                     std::to_string(out.residual) + " %, fine " + std::to_string(out.fine) + " %, PSNR " +
                     std::to_string(out.psnr) + " dB against the input's " + std::to_string(input.residual) + ", " +
                     std::to_string(input.fine) + ", " + std::to_string(input.psnr));
        EXPECT_LT(out.residual, input.residual);
        EXPECT_LT(out.fine, input.fine);
        EXPECT_GT(out.psnr, input.psnr);
        CheckVerdict(s, choice, striped, clean, input, out);
        CheckConfidence(choice, striped, input);
    }

    // The same clip without stripes.
    const AutoChoice on_clean = RunAutoSearch(clean);
    if (on_clean.found) {
        EXPECT_LE(ResidualPercent(CorrectAsChosen(clean, on_clean), clean), 0.5)
            << "invented by " << GainSourceName(on_clean.source) << ": " << on_clean.why;
    } else {
        CheckRefusal(on_clean);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, AutoSearchClips, ::testing::ValuesIn(ClipScenarios()),
                         [](const ::testing::TestParamInfo<ClipScenario>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
}  // namespace
