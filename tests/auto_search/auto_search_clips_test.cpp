// The automatic range choice on clips made from photographs under a known
// column pattern: for every clip, the search over the chosen range (the
// plug-in's own estimation and correction) must leave at most 1.25 times
// the residual pattern of the range picked by hand, or at most 0.35 %, and
// less than the input had; where no range can tell the stripes from the
// picture, the choice refuses. Besides, where it went: never on black bars,
// the fence or the frame's edges, and on the flat band where there is one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/search_measure.h"

namespace {
struct Made {
    Clip striped, clean;
};

Made MakeClips(const ClipScenario& s) {
    GreyPhoto photo;
    EXPECT_EQ(ReadPgm(PhotoPath(s.photo), photo), "");
    ClipRecipe clean = s.recipe;
    clean.stripes = false;
    return {MakeStripedClip(photo, s.recipe), MakeStripedClip(photo, clean)};
}

// The rms deviation of the true pattern over the clip's width, scaled to a
// mean of 1, in percent: the depth the analysis should see.
double TrueDepthPercent(int width) {
    double mean = 0, squares = 0;
    for (int x = 0; x < width; ++x) mean += StripeGain(x) / width;
    for (int x = 0; x < width; ++x) squares += std::pow(StripeGain(x) / mean - 1, 2) / width;
    return 100 * std::sqrt(squares);
}

double PatternErrorPercent(const std::vector<double>& pattern);

bool Overlaps(const AutoChoice& c, int first, int last) { return c.first <= last && c.last >= first; }

// Where each clip's choice may lie, beyond the figures.
void CheckPlace(const std::string& name, const AutoChoice& c, int height) {
    EXPECT_GE(c.first, 8) << "the frame's top edge";
    EXPECT_LE(c.last, height - 9) << "the frame's bottom edge";
    EXPECT_LE(c.first, c.last);
    EXPECT_EQ(c.start, 0);
    if (name == "band-under-pan" || name == "band-10bit" || name == "clipped-band" || name == "quiet-band") {
        EXPECT_EQ(c.reason, AutoReason::kFlatBand);
        EXPECT_GE(c.first, 250);
        EXPECT_LE(c.last, 289);
    }
    if (name == "sky-gradient") {
        EXPECT_EQ(c.reason, AutoReason::kFlatBand);
        EXPECT_LE(c.last, 99);
    }
    if (name == "pan-no-band" || name == "letterbox" || name == "fence" || name == "subpixel-pan") {
        EXPECT_EQ(c.reason, AutoReason::kManyFrames);
        EXPECT_GE(c.frames, 64);
    }
    if (name == "letterbox") {
        EXPECT_GE(c.first, 40) << "the black bar at the top";
        EXPECT_LE(c.last, 279) << "the black bar at the bottom";
    }
    if (name == "fence") EXPECT_FALSE(Overlaps(c, 120, 199)) << "the fence is not flat";
}

class AutoSearchClips : public ::testing::TestWithParam<ClipScenario> {};

TEST_P(AutoSearchClips, LeavesNoMoreThanTheHandPickedRangeOrRefuses) {
    const ClipScenario& s = GetParam();
    const Made clips = MakeClips(s);
    const double input = ResidualPercent(clips.striped, clips.clean);
    const AutoChoice choice = RunAutoSearch(clips.striped);
    if (s.must_refuse) {
        EXPECT_FALSE(choice.found) << choice.why;
        EXPECT_NE(choice.refusal.find("--search FIRST,LAST,FRAMES"), std::string::npos) << choice.refusal;
        EXPECT_EQ(choice.refusal.find('\n'), std::string::npos);
        if (s.name == "static" || s.name == "tilt") EXPECT_TRUE(choice.pattern.empty()) << "no motion to learn from";
        return;
    }
    ASSERT_TRUE(choice.found) << choice.refusal;
    bool replaced = false;
    const double hand = ResidualPercent(SearchAndCorrect(clips.striped, s.hand), clips.clean);
    const double chosen = ResidualPercent(SearchAndCorrect(clips.striped, ChosenRange(choice), &replaced), clips.clean);
    ASSERT_TRUE(replaced);
    EXPECT_LE(chosen, std::max(1.25 * hand, 0.35)) << "hand " << hand << ", " << choice.why;
    EXPECT_LT(chosen, input);
    CheckPlace(s.name, choice, clips.striped.height);

    // The confidence figures: the depth is the pattern's, learnt to within
    // a small part of it, and the real residual is no more than predicted
    // (the prediction errs high) beside what the clip's clipped samples
    // leave whatever the gains (the floor).
    const double floor = ResidualPercent(CorrectWithTruePattern(clips.striped), clips.clean);
    EXPECT_NEAR(choice.stripe_depth_percent, TrueDepthPercent(clips.striped.width), 0.1 * input);
    EXPECT_LT(choice.pattern_uncertainty_percent, 0.05 * choice.stripe_depth_percent);
    EXPECT_LE(chosen, std::hypot(1.5 * choice.expected_residual_percent, floor) + 0.05) << "floor " << floor;
    EXPECT_LE(choice.expected_residual_percent, 0.5 * choice.stripe_depth_percent);
    EXPECT_FALSE(choice.why.empty());
    EXPECT_EQ(choice.pattern.size(), std::size_t(clips.striped.width));
    EXPECT_LT(PatternErrorPercent(choice.pattern), 0.1 * input) << "the learnt pattern, against the true one";
}

// The learnt pattern (mean 1, a gain per column) against the true one
// scaled to a mean of 1: the rms of their difference, in percent; 100 when
// it is not a gain per column of mean 1.
double PatternErrorPercent(const std::vector<double>& pattern) {
    const int width = int(pattern.size());
    double mean = 0, true_mean = 0;
    for (int x = 0; x < width; ++x) mean += pattern[x] / width, true_mean += StripeGain(x) / width;
    if (width == 0 || std::fabs(mean - 1) > 1e-9) return 100;
    double squares = 0;
    for (int x = 0; x < width; ++x) squares += std::pow(pattern[x] - StripeGain(x) / true_mean, 2) / width;
    return 100 * std::sqrt(squares);
}

INSTANTIATE_TEST_SUITE_P(Photos, AutoSearchClips, ::testing::ValuesIn(ClipScenarios()),
                         [](const ::testing::TestParamInfo<ClipScenario>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
}  // namespace
