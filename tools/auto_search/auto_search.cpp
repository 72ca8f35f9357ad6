#include "tools/auto_search/auto_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

#include "cpu/cpu_features.h"
#include "search/column_gain_rule.h"
#include "tools/auto_search/frame_motion.h"
#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/narrow_stripes.h"
#include "tools/auto_search/range_score.h"
#include "tools/auto_search/robust_statistics.h"
#include "tools/auto_search/stripe_pattern.h"

namespace {
// Frames looked at: the first kHeadFrames (a flat band needs no more, and
// they are all seen), then runs of kRunFrames consecutive frames spread
// evenly over the clip (so that motion is seen frame to frame everywhere),
// at most kMaxFrames in all and within kMemoryBudget bytes of reductions.
// Of them, at most kLearnFrames keep their 4-line rows and are learnt
// from: the first kLearnHead, then whole runs spread evenly. In a frame
// wider than kLearnWidth fewer, as many as kLearnFrames × kLearnWidth
// columns (at least kLeastLearnt frames): the work of learning grows with
// the columns, and a wide frame's bands are high, each of its columns
// averaged over as many more lines (13 frames at 1080p).
constexpr int kHeadFrames = 16;
constexpr int kRunFrames = 4;
constexpr int kMaxFrames = 96;
constexpr int kLearnFrames = 32;
constexpr int kLearnWidth = 768;
constexpr int kLeastLearnt = 8;
constexpr int kLearnHead = 8;
constexpr double kMemoryBudget = 64.0 * 1024 * 1024;
// The few frame counts tried first (a flat band needs no more); many
// frames are the whole clip, its first half and its first quarter.
constexpr int kFewFrames[] = {1, 4, 16};
// A search over more frames than this divides each pixel's luma by so much
// that little of it is left above the truncation (4080 ÷ 512 < 8 levels).
constexpr int kMostFrames = 512;
// Lines this close to the top or bottom of the frame are never chosen.
constexpr int kEdgeLines = 8;
// A flat band's range keeps this many lines away from its blocks' ends,
// where the picture next to a band bleeds in.
constexpr int kBandMargin = 2;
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
// A range over few frames is preferred while it leaves no more than this
// much above the best many-frame range.
constexpr double kFlatPreference = 1.1;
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
// Lines are flat in the picture where their rows differ from one another,
// once their mean difference is taken away, by at most this (rms over the
// columns, percent; the median over the row pairs of the frames learnt
// from): noise, not detail.
constexpr double kFlatRowsPercent = 2;

// The 32-bit build's analysis is compiled for SSE2 (every x86-64 processor
// has it): the processor must have it, whatever the mask that forces the
// filter's paths off.
bool HasSse2() { return (DetectedCpuFeatures() & kCpuSse2) != 0; }

std::string Percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", v);
    return text;
}

std::string Lines(int first, int last) { return "lines " + std::to_string(first) + "-" + std::to_string(last); }
}  // namespace

struct AutoSearch::State {
    int width = 0, height = 0, bits = 8, available = 0;
    bool sse2 = true;
    std::vector<int> wanted;  // increasing
    std::vector<int> learnt;  // increasing, a subset of wanted
    std::vector<ReducedFrame> frames;
};

AutoSearch::AutoSearch() : state_(new State) {}
AutoSearch::~AutoSearch() { delete state_; }

namespace {
// Frames first .. first + count − 1 of a run, cut at `end`.
void AddRun(std::vector<int>& to, int first, int count, int end) {
    for (int f = first; f < std::min(first + count, end); ++f)
        if (to.empty() || f > to.back()) to.push_back(f);
}

// The frames to look at, `count` of `available`: the head, then runs spread
// evenly, the last run ending at the last frame.
std::vector<int> PlanFrames(int available, int count) {
    std::vector<int> wanted;
    const int head = std::min(count, kHeadFrames);
    AddRun(wanted, 0, head, available);
    const int runs = (count - head) / kRunFrames;
    for (int i = 0; i < runs; ++i) {
        const int end = head + int(std::lround(double(i + 1) * (available - head) / runs));
        AddRun(wanted, std::max(head, end - kRunFrames), kRunFrames, available);
    }
    return wanted;
}

// The frames learnt from, `count` of the wanted: the head's first, then
// whole runs spread evenly over the rest.
std::vector<int> PlanLearnt(const std::vector<int>& wanted, int count) {
    if (int(wanted.size()) <= count) return wanted;
    std::vector<int> learnt(wanted.begin(), wanted.begin() + std::min(count, kLearnHead));
    const std::vector<int> rest(wanted.begin() + kLearnHead, wanted.end());
    const int runs = (count - int(learnt.size())) / kRunFrames;
    for (int i = 0; i < runs; ++i) {
        const std::size_t at = std::size_t(std::lround(double(i + 0.5) * double(rest.size()) / runs));
        const std::size_t from = std::min(at - std::min<std::size_t>(at, kRunFrames / 2), rest.size() - kRunFrames);
        for (std::size_t k = from; k < from + kRunFrames; ++k)
            if (rest[k] > learnt.back()) learnt.push_back(rest[k]);
    }
    return learnt;
}
}  // namespace

void AutoSearch::Begin(int width, int height, int bits, int frames_available) {
    State& s = *state_;
    s = State{};
    s.width = std::clamp(width, 0, 4096);
    s.height = std::max(height, 0);
    s.bits = bits;
    s.available = std::max(frames_available, 0);
    s.sse2 = HasSse2();
    if (!s.sse2) return;  // wants no frame, and refuses
    // A frame's block sums, and a learnt frame's rows besides.
    const double frame_bytes = double(BlockCount(s.height)) * s.width * 2 + 1;
    const double row_bytes = frame_bytes * kRowsPerBlock;
    const int by_width = std::max(kLeastLearnt, kLearnFrames * kLearnWidth / std::max(s.width, 1));
    const int learn = std::clamp(int(0.5 * kMemoryBudget / row_bytes), 2, std::min(kLearnFrames, by_width));
    const double left = kMemoryBudget - learn * row_bytes;
    const int count = std::min(s.available, std::clamp(int(left / frame_bytes), kHeadFrames, kMaxFrames));
    s.wanted = PlanFrames(s.available, count);
    s.learnt = PlanLearnt(s.wanted, learn);
}

bool AutoSearch::Wants(int frame) const {
    return std::binary_search(state_->wanted.begin(), state_->wanted.end(), frame);
}

void AutoSearch::Add(int frame, const LumaPlane& luma) {
    State& s = *state_;
    if (!Wants(frame) || luma.width != s.width || luma.height != s.height || !luma.samples) return;
    const bool learn = std::binary_search(s.learnt.begin(), s.learnt.end(), frame);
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

// The best range over each of these frame counts.
RangeScore BestOver(const ScoreInput& input, const std::vector<int>& counts) {
    RangeScore best;
    for (int count : counts) {
        const RangeScore r = BestRange(input, count);
        if (r.found && (!best.found || r.residual_percent < best.residual_percent)) best = r;
    }
    return best;
}

ScoreInput RangeInput(const AutoSearch::State& s, const StripePattern& pattern);
AutoChoice RangeChoice(const AutoSearch::State& s, const ScoreInput& input, const RangeScore& best, double depth);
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

// The best range of the filter's own search, judged against the pattern
// learnt from motion: the few frames of a flat band first, else many.
RangeScore BestSearchRange(const AutoSearch::State& s, const ScoreInput& input) {
    const int head = std::min<int>(kHeadFrames, std::min<int>(s.available, int(s.frames.size())));
    std::vector<int> few_counts, many_counts;
    for (int count : kFewFrames)
        if (count <= head) few_counts.push_back(count);
    // Many frames: the whole clip, its first half and quarter (at least 32),
    // at most kMostFrames.
    for (int count = std::min(s.available, kMostFrames); count > kHeadFrames && count >= 32; count /= 2)
        if (many_counts.size() < 3) many_counts.push_back(count);
    const RangeScore few = BestOver(input, few_counts);
    const RangeScore many = BestOver(input, many_counts);
    const bool few_wins =
        few.found && (!many.found || few.residual_percent <= kFlatPreference * many.residual_percent);
    return few_wins ? few : many;
}

// Whether the range's lines are flat in the picture: the log levels of each
// row pair of the range, in the frames learnt from among the range's, differ
// by about the same in every column.
bool FlatInThePicture(const std::vector<ReducedFrame>& frames, int width, const RangeScore& range) {
    std::vector<double> unevenness;
    const int first_row = range.first_block * kRowsPerBlock, last_row = range.last_block * kRowsPerBlock + 3;
    for (const ReducedFrame& f : frames) {
        if (f.rows.empty() || f.frame >= range.frames) continue;
        for (int r = first_row; r < last_row; ++r) {
            const std::uint16_t* upper = f.rows.data() + std::size_t(r) * width;
            const std::uint16_t* lower = upper + width;
            double sum = 0, squares = 0, n = 0;
            for (int x = 0; x < width; ++x) {
                const RowLog a = LogOfRow(upper[x]), b = LogOfRow(lower[x]);
                if (!a.usable || !b.usable) continue;
                const double d = double(b.value) - a.value;
                sum += d;
                squares += d * d;
                n += 1;
            }
            if (n * 2 >= width) unevenness.push_back(100 * std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n))));
        }
    }
    return !unevenness.empty() && MedianOf(unevenness) <= kFlatRowsPercent;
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

// Where no source is sure: why, in one sentence.
AutoChoice RefuseUnsure(const Learnt& l) {
    const bool shallow = (!l.motion.found || l.motion.depth_percent < kMinDepthPercent) &&
                         (!l.narrow.found || l.narrow.depth_percent < kMinDepthPercent);
    const StripePattern& m = l.motion;
    const NarrowStripes& n = l.narrow;
    AutoChoice c;
    if (shallow) {
        const double depth = std::max(m.found ? m.depth_percent : 0.0, n.found ? n.depth_percent : 0.0);
        c.refusal = "the clip shows no stripes to speak of (" + Percent(depth) +
                    " deep), so there is nothing to search for; to search anyway, give a range with "
                    "--search FIRST,LAST,FRAMES";
    } else if ((m.found && m.depth_percent > kMaxDepthPercent) || (n.found && n.depth_percent > kMaxDepthPercent)) {
        c = Refusal("the column pattern it sees is far deeper than cameras' stripes (" +
                    Percent(std::max(m.depth_percent, n.depth_percent)) + "): it is the picture's own");
    } else if (m.found) {
        c = Refusal("the stripes learnt from different parts of the clip disagree (by " +
                    Percent(m.uncertainty_percent) + " of their " + Percent(m.depth_percent) + ")");
    } else if (n.found) {
        c = Refusal("the picture does not move enough to teach the stripes, and its top and bottom halves disagree "
                    "on its narrow stripes (by " + Percent(n.uncertainty_percent) + " of their " +
                    Percent(n.depth_percent) + ")");
    } else {
        c = Refusal("the picture does not move, and too little of it is even enough to tell its detail from stripes");
    }
    c.stripe_depth_percent = m.found ? m.depth_percent : n.depth_percent;
    c.pattern_uncertainty_percent = m.found ? m.uncertainty_percent : n.uncertainty_percent;
    if (m.found) c.pattern = RelativeGains(m.log_gain);
    else if (n.found) c.pattern = RelativeGains(n.log_gain);
    return c;
}

// With the pattern learnt from motion sure: the filter's own search over
// the best range where it is predicted to leave no more than the pattern's
// own error, else the pattern itself.
AutoChoice ChooseWithMotion(const AutoSearch::State& s, const Learnt& l) {
    const StripePattern& m = l.motion;
    const ScoreInput input = RangeInput(s, m);
    const RangeScore best = BestSearchRange(s, input);
    const double preference =
        best.found && FlatInThePicture(s.frames, s.width, best) ? kFlatBandPreference : kSearchPreference;
    AutoChoice c = best.found && best.residual_percent <= preference * m.uncertainty_percent
                       ? RangeChoice(s, input, best, m.depth_percent)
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

namespace {
ScoreInput RangeInput(const AutoSearch::State& s, const StripePattern& pattern) {
    ScoreInput input;
    input.frames = &s.frames;
    input.width = s.width;
    input.blocks = BlockCount(s.height);
    input.first_usable = (kEdgeLines + kBlockLines - 1) / kBlockLines;
    input.last_usable = std::min(input.blocks - 1, (s.height - kEdgeLines - kBlockLines) / kBlockLines);
    for (double g : pattern.log_gain) input.stripe_gain.push_back(std::exp(g));
    input.depth_percent = pattern.depth_percent;
    // The host's 12-bit scale: a sample of fewer bits is shifted up to it.
    input.sample_step = 1 << ShiftUp(s.bits);
    return input;
}

AutoChoice RangeChoice(const AutoSearch::State& s, const ScoreInput& input, const RangeScore& best, double depth) {
    // A flat band: its picture alone, in one frame, would already leave
    // less than half the stripes (whatever number of frames averages out
    // the noise); else the range relies on many frames of moving picture.
    const double one_frame = PredictRange(input, best.first_block, best.last_block, 1);
    const bool flat = one_frame >= 0 && one_frame <= kMaxResidualShare * depth;
    int first = best.first_block * kBlockLines, last = best.last_block * kBlockLines + kBlockLines - 1;
    TrimRange(s.frames, s.width, best.frames, first, last);
    const int margin = flat && last - first >= 4 * kBandMargin ? kBandMargin : 0;
    AutoChoice c;
    c.found = true;
    c.source = GainSource::kSearch;
    c.first = first + margin;
    c.last = last - margin;
    c.frames = best.frames;
    c.start = 0;
    c.reason = flat ? AutoReason::kFlatBand : AutoReason::kManyFrames;
    c.stripe_depth_percent = depth;
    c.expected_residual_percent = best.residual_percent;
    c.why = flat ? "flat band: " + Lines(c.first, c.last) + " are the same across the width"
                 : "many frames: the moving picture of frames 0-" + std::to_string(c.frames - 1) +
                       " averages out over " + Lines(c.first, c.last);
    return c;
}
}  // namespace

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
