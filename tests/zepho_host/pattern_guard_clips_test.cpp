// The host's guard against a correction that harms (--search auto), on
// clips made from photographs under a known column pattern: the gains the
// plug-in's own estimation writes for a range on the picture (the dialog's
// default range, a fence, a pan of too few frames) must be refused against
// the pattern the analysis learnt, those of the range picked by hand must
// pass, and what the guard says they leave must be what they leave.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/support/search_measure.h"
#include "tools/zepho_host/harm_guard.h"

namespace {
struct Case {
    std::string clip;
    std::optional<HandRange> range;  // none: the good range picked by hand
    bool refused;
};

// A scenario's clips and the analysis's choice on the striped one, made
// once for all its cases.
struct Made {
    Clip striped, clean;
    AutoChoice choice;
};

const Made& Clips(const std::string& name) {
    static std::map<std::string, Made> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    const ClipScenario* s = FindClipScenario(name);
    EXPECT_NE(s, nullptr) << name;
    Made& m = made[name];
    EXPECT_EQ(MakeScenarioClip(*s, true, m.striped), "");
    EXPECT_EQ(MakeScenarioClip(*s, false, m.clean), "");
    m.choice = RunAutoSearch(m.striped);
    return m;
}

TEST(PatternGuardClips, RefusesGainsFromTheWrongRangeAndPassesTheChoice) {
    const Case cases[] = {
        {"sky-gradient", std::nullopt, false},
        {"sky-gradient", HandRange{16, 303, 1, 0}, true},   // the dialog's own range: the building
        {"sky-gradient", HandRange{100, 303, 5, 0}, true},  // the building under the sky, 5 frames
        {"band-under-pan", std::nullopt, false},
        {"band-under-pan", HandRange{16, 303, 1, 0}, true},
        {"fence", std::nullopt, false},
        {"fence", HandRange{120, 199, 1, 0}, true},  // the fence, one frame
        {"fence", HandRange{120, 199, 160, 0}, true},  // the fence stays put however many frames
        {"pan-no-band", std::nullopt, false},
        {"pan-no-band", HandRange{16, 303, 4, 0}, true},  // 16 pixels of pan: too few frames
        {"letterbox", std::nullopt, false},
        {"band-10bit", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Made& clips = Clips(c.clip);
        const AutoChoice& choice = clips.choice;
        ASSERT_TRUE(choice.found) << c.clip << ": " << choice.refusal;
        const HandRange range = c.range ? *c.range : FindClipScenario(c.clip)->hand;
        bool replaced = false;
        const std::vector<std::int16_t> gains = SearchGains(clips.striped, range, &replaced);
        ASSERT_TRUE(replaced) << c.clip;
        const PatternLeft left = PatternLeftByGains(choice.pattern, gains.data(), int(gains.size()));
        const double real = ResidualPercent(SearchAndCorrect(clips.striped, range), clips.clean);
        const double input = ResidualPercent(clips.striped, clips.clean);
        SCOPED_TRACE(c.clip + " lines " + std::to_string(range.first) + "-" + std::to_string(range.last) + " x" +
                     std::to_string(range.frames) + ": left " + std::to_string(left.left_percent) + " %, really " +
                     std::to_string(real) + " %");
        const std::string refusal = PatternHarmRefusal(left, range.first, range.last, range.start, range.frames);
        EXPECT_EQ(!refusal.empty(), c.refused);
        // What it judges by is what the correction leaves (clipped samples,
        // which no gains repair, and the learnt pattern's error aside), and
        // the depth is the input's.
        EXPECT_NEAR(left.left_percent, real, 0.35 * real + 0.1);
        EXPECT_NEAR(left.depth_percent, input, 0.1 * input);
    }
}
}  // namespace
