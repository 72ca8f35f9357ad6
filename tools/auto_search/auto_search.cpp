#include "tools/auto_search/auto_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include "cpu/cpu_features.h"
#include "search/column_gain_rule.h"
#include "tools/auto_search/frame_motion.h"
#include "tools/auto_search/frame_plan.h"
#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/narrow_stripes.h"
#include "tools/auto_search/search_range.h"
#include "tools/auto_search/stripe_pattern.h"

namespace {
// Stripes shallower than this (rms, percent) are not worth correcting;
// deeper than this, they are no camera's but the scene's own columns.
constexpr double kMinDepthPercent = 0.2;
constexpr double kMaxDepthPercent = 15;
// A learnt pattern is sure where its halves disagree by at most this share
// of its depth: from motion (which teaches the whole pattern), from the
// picture (the narrow stripes, whose halves share less of the scene). From
// motion, besides, by at most kSureMotionPercent: a pattern learnt from a
// scene that moves in ways the tiles do not follow (a fixed camera's
// passers-by, a turn) errs in its wide part alike in all halves, by more
// than a well-followed pan ever does.
constexpr double kSureMotionShare = 0.25;
constexpr double kSureMotionPercent = 0.35;
constexpr double kSurePictureShare = 0.25;
// A range's predicted residual holds the learnt pattern's own error e
// besides what the search there leaves, r: it is about √(r² + e²). The
// search is chosen where it leaves no more than the learnt pattern, r ≤ e,
// that is where its prediction is at most √2 e (e taken as the pattern's
// uncertainty).
constexpr double kSearchPreference = 1.4142135623730951;
// Over lines that are flat in the picture itself (not only once divided by
// the learnt pattern), the search leaves little but their noise, and the
// prediction is mostly the learnt pattern's own error, which its
// uncertainty underrates by as much as 2.5 times: there the search is
// chosen where its prediction is at most 2.5 times that uncertainty.
constexpr double kFlatBandPreference = 2.5;
// The 32-bit build's analysis is compiled for SSE2 (every x86-64 processor
// has it): the processor must have it, whatever the mask that forces the
// filter's paths off.
bool HasSse2() { return (DetectedCpuFeatures() & kCpuSse2) != 0; }

std::string Percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", v);
    return text;
}
}  // namespace

struct AutoSearch::State {
    int width = 0, height = 0, bits = 8, available = 0;
    bool sse2 = true;
    FramePlan plan;
    std::vector<ReducedFrame> frames;

    ClipLook Look() const { return {&frames, width, height, bits, available}; }
};

AutoSearch::AutoSearch() : state_(new State) {}
AutoSearch::~AutoSearch() { delete state_; }

void AutoSearch::Begin(int width, int height, int bits, int frames_available) {
    State& s = *state_;
    s = State{};
    s.width = std::clamp(width, 0, 4096);
    s.height = std::max(height, 0);
    s.bits = bits;
    s.available = std::max(frames_available, 0);
    s.sse2 = HasSse2();
    if (!s.sse2) return;  // wants no frame, and refuses
    s.plan = PlanFrames(s.width, s.height, s.available);
}

bool AutoSearch::Wants(int frame) const {
    const std::vector<int>& wanted = state_->plan.wanted;
    return std::binary_search(wanted.begin(), wanted.end(), frame);
}

void AutoSearch::Add(int frame, const LumaPlane& luma) {
    State& s = *state_;
    if (!Wants(frame) || luma.width != s.width || luma.height != s.height || !luma.samples) return;
    const bool learn = std::binary_search(s.plan.learnt.begin(), s.plan.learnt.end(), frame);
    s.frames.push_back(ReduceFrame(luma, frame, learn));
}

namespace {
AutoChoice Refusal(const std::string& why) {
    AutoChoice c;
    c.refusal = why + ": " + kAutoSearchAdvice;
    return c;
}

// The column gains of a log pattern, scaled to a mean of 1.
std::vector<double> RelativeGains(const std::vector<double>& log_gain) {
    std::vector<double> gains(log_gain.size());
    double sum = 0;
    for (std::size_t x = 0; x < gains.size(); ++x) sum += gains[x] = std::exp(log_gain[x]);
    for (double& g : gains) g *= double(gains.size()) / sum;
    return gains;
}

// What the analysis learnt of the stripes.
struct Learnt {
    StripePattern motion;
    NarrowStripes narrow;
    bool motion_sure = false, narrow_sure = false;
};

Learnt LearnStripes(const std::vector<ReducedFrame>& frames, int width) {
    std::vector<const ReducedFrame*> learnt;
    for (const ReducedFrame& f : frames)
        if (!f.rows.empty()) learnt.push_back(&f);
    Learnt l;
    // The two sources share nothing but the frames: the picture's narrow
    // stripes are learnt on a thread of their own beside the motion (a
    // failure there, out of memory, comes back through the future).
    std::future<NarrowStripes> narrow =
        std::async(std::launch::async, [&learnt, width] { return LearnNarrowStripes(learnt, width); });
    l.motion = LearnStripePattern(FollowMotion(learnt, width));
    l.narrow = narrow.get();
    l.motion_sure = l.motion.found && l.motion.depth_percent >= kMinDepthPercent &&
                    l.motion.depth_percent <= kMaxDepthPercent &&
                    l.motion.uncertainty_percent <= kSureMotionShare * l.motion.depth_percent &&
                    l.motion.uncertainty_percent <= kSureMotionPercent;
    l.narrow_sure = l.narrow.found && l.narrow.depth_percent >= kMinDepthPercent &&
                    l.narrow.depth_percent <= kMaxDepthPercent &&
                    l.narrow.uncertainty_percent <= kSurePictureShare * l.narrow.depth_percent;
    return l;
}

}  // namespace

// The refusals where the analysis cannot even start.
namespace {
std::string Unfit(const AutoSearch::State& s) {
    if (!s.sse2) return "this processor lacks SSE2, which the automatic choice needs";
    if (s.frames.size() < 2)
        return "with " + std::to_string(s.frames.size()) + " frame to look at, stripes cannot be told from the picture";
    if (BlockCount(s.height) < 3 || s.width < 16) return "the frame is too small to tell stripes from the picture";
    return "";
}

AutoChoice LearntChoice(GainSource source, const std::vector<double>& log_gain, double depth, double uncertainty) {
    AutoChoice c;
    c.found = true;
    c.source = source;
    c.pattern = RelativeGains(log_gain);
    c.gains = GainsUndoing(c.pattern);
    c.stripe_depth_percent = depth;
    c.pattern_uncertainty_percent = uncertainty;
    c.expected_residual_percent = uncertainty;
    c.why = source == GainSource::kMotion
                ? "the stripes learnt from the motion of the picture"
                : "the narrow stripes learnt from the picture (what is wider than 33 columns is left as it is)";
    return c;
}

// Where no source is sure: why, in one sentence, with the figures of the
// source the sentence speaks of.
AutoChoice RefuseUnsure(const Learnt& l) {
    const StripePattern& m = l.motion;
    const NarrowStripes& n = l.narrow;
    const bool motion_deep = m.found && m.depth_percent >= kMinDepthPercent;
    const bool narrow_deep = n.found && n.depth_percent >= kMinDepthPercent;
    // Motion teaches the whole pattern: where it learns, to within what a
    // sure pattern may be off, that there is hardly any, a disagreement of
    // the picture's halves on its narrow stripes is the picture's own.
    const bool motion_sees_none = m.found && !motion_deep && m.uncertainty_percent <= kSureMotionPercent;
    const bool about_motion = m.found && (motion_deep || motion_sees_none || !narrow_deep);
    AutoChoice c;
    if (!m.found && !n.found) {
        c = Refusal("the picture does not move, and too little of it is even enough to tell its detail from stripes");
    } else if (motion_sees_none || (!motion_deep && !narrow_deep)) {
        const double depth = motion_sees_none ? m.depth_percent : std::max(m.depth_percent, n.depth_percent);
        c.refusal = "the clip shows no stripes to speak of (" + Percent(depth) +
                    " deep), so there is nothing to search for; to search anyway, give a range with "
                    "--search FIRST,LAST,FRAMES";
    } else if ((m.found && m.depth_percent > kMaxDepthPercent) || (n.found && n.depth_percent > kMaxDepthPercent)) {
        c = Refusal("the column pattern it sees is far deeper than cameras' stripes (" +
                    Percent(std::max(m.depth_percent, n.depth_percent)) + "): it is the picture's own");
    } else if (motion_deep) {
        c = Refusal("the stripes learnt from different parts of the clip disagree (by " +
                    Percent(m.uncertainty_percent) + " of their " + Percent(m.depth_percent) + ")");
    } else {
        c = Refusal("the picture does not move enough to teach the stripes, and its top and bottom halves disagree "
                    "on its narrow stripes (by " + Percent(n.uncertainty_percent) + " of their " +
                    Percent(n.depth_percent) + ")");
    }
    if (about_motion) {
        c.stripe_depth_percent = m.depth_percent;
        c.pattern_uncertainty_percent = m.uncertainty_percent;
        c.pattern = RelativeGains(m.log_gain);
    } else if (n.found) {
        c.stripe_depth_percent = n.depth_percent;
        c.pattern_uncertainty_percent = n.uncertainty_percent;
        c.pattern = RelativeGains(n.log_gain);
    }
    return c;
}

// With the pattern learnt from motion sure: the filter's own search over
// the best range where it is predicted to leave no more than the pattern's
// own error, else the pattern itself.
AutoChoice ChooseWithMotion(const AutoSearch::State& s, const Learnt& l) {
    const StripePattern& m = l.motion;
    const SearchRange best = BestSearchRange(s.Look(), m);
    const double preference = best.flat_in_picture ? kFlatBandPreference : kSearchPreference;
    AutoChoice c = best.score.found && best.score.residual_percent <= preference * m.uncertainty_percent
                       ? SearchChoice(s.Look(), m, best.score)
                       : LearntChoice(GainSource::kMotion, m.log_gain, m.depth_percent, m.uncertainty_percent);
    c.pattern = RelativeGains(m.log_gain);
    c.pattern_uncertainty_percent = m.uncertainty_percent;
    return c;
}
}  // namespace

AutoChoice AutoSearch::Choose() {
    const State& s = *state_;
    const std::string unfit = Unfit(s);
    if (!unfit.empty()) return Refusal(unfit);
    const Learnt l = LearnStripes(s.frames, s.width);
    AutoChoice c;
    if (l.motion_sure)
        c = ChooseWithMotion(s, l);
    else if (l.narrow_sure)
        c = LearntChoice(GainSource::kPicture, l.narrow.log_gain, l.narrow.depth_percent, l.narrow.uncertainty_percent);
    else
        return RefuseUnsure(l);
    if (c.expected_residual_percent > kMaxResidualShare * c.stripe_depth_percent) {
        AutoChoice r = Refusal("nothing tells the stripes from the picture well enough (the best would leave " +
                               Percent(c.expected_residual_percent) + " of their " + Percent(c.stripe_depth_percent) +
                               ")");
        r.stripe_depth_percent = c.stripe_depth_percent;
        r.expected_residual_percent = c.expected_residual_percent;
        r.pattern_uncertainty_percent = c.pattern_uncertainty_percent;
        r.pattern = c.pattern;
        return r;
    }
    return c;
}

std::vector<std::int16_t> GainsUndoing(const std::vector<double>& pattern) {
    double mean = 0;
    for (double p : pattern) mean += p / double(pattern.size());
    std::vector<std::int16_t> gains;
    for (double p : pattern) {
        const double gain = p > 0 ? kNeutralGain * mean / p : kMaxGain;
        gains.push_back(std::int16_t(std::clamp<long>(std::lround(gain), 1, kMaxGain)));
    }
    return gains;
}
