#include "tools/auto_search/auto_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/range_score.h"
#include "tools/auto_search/stripe_pattern.h"

namespace {
// Frames looked at: the first kHeadFrames (a flat band needs no more, and
// they are all seen), then others spread evenly over the clip, at most
// kMaxFrames in all and within kMemoryBudget bytes of reductions. The
// motion is learnt from at most kMatchFrames of them, spread evenly.
constexpr int kHeadFrames = 16;
constexpr int kMaxFrames = 96;
constexpr int kMatchFrames = 24;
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
// Bands of lines for the motion matching, at most.
constexpr int kMatchBands = 8;
// The choice is refused when it would leave more than this share of the
// stripes' depth.
constexpr double kMaxResidualShare = 0.5;
// And where the patterns learnt from two halves of the frame pairs differ
// by more than this share of the depth.
constexpr double kMaxUncertaintyShare = 0.1;
// Stripes shallower than this (rms, percent) are not worth a search.
constexpr double kMinDepthPercent = 0.2;
// A range over few frames is preferred while it leaves no more than this
// much above the best many-frame range.
constexpr double kFlatPreference = 1.1;

const char kWhatToDo[] =
    "give a range over a flat region with --search FIRST,LAST,FRAMES, or search a longer clip of moving picture";

// The 32-bit build's analysis is compiled for SSE2 (every x86-64 processor
// has it).
bool HasSse2() {
#if defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return true;
#endif
}

std::string Percent(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", v);
    return text;
}
}  // namespace

struct AutoSearch::State {
    int width = 0, height = 0, bits = 8, available = 0;
    bool sse2 = true;
    std::vector<int> wanted;  // increasing
    std::vector<ReducedFrame> frames;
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
    const double frame_bytes = double(BlockCount(s.height)) * s.width * 2 + 1;
    const int budget = std::clamp(int(kMemoryBudget / frame_bytes), kHeadFrames, kMaxFrames);
    const int count = std::min(s.available, budget);
    const int head = std::min(count, kHeadFrames);
    for (int f = 0; f < head; ++f) s.wanted.push_back(f);
    const int spread = count - head;
    for (int i = 0; i < spread; ++i) {
        // Evenly over frames head .. available − 1, the last one included.
        const int f = head + int(std::lround(double(i + 1) * (s.available - head) / spread)) - 1;
        if (f > s.wanted.back()) s.wanted.push_back(f);
    }
}

bool AutoSearch::Wants(int frame) const {
    return std::binary_search(state_->wanted.begin(), state_->wanted.end(), frame);
}

void AutoSearch::Add(int frame, const LumaPlane& luma) {
    State& s = *state_;
    if (!Wants(frame) || luma.width != s.width || luma.height != s.height || !luma.samples) return;
    ReducedFrame r;
    r.frame = frame;
    const int blocks = BlockCount(s.height);
    r.sums.resize(std::size_t(blocks) * s.width);
    r.clipped.resize(std::size_t(blocks));
    r.line_means.resize(std::size_t(blocks) * kBlockLines);
    r.line_clipped.resize(std::size_t(blocks) * kBlockLines);
    ReduceLumaToBlocks(luma, {r.sums.data(), r.clipped.data(), r.line_means.data(), r.line_clipped.data()});
    s.frames.push_back(std::move(r));
}

namespace {
AutoChoice Refusal(const std::string& why) {
    AutoChoice c;
    c.refusal = why + ": " + kWhatToDo;
    return c;
}

// The log profiles of the motion matching: blocks grouped in at most 8
// bands, a column's value the log of its mean; weight 0 for a column too
// dark to measure, and for a whole band with clipped white in it.
std::vector<std::vector<Profile>> LogProfiles(const std::vector<ReducedFrame>& frames, int width, int blocks) {
    const int group = (blocks + kMatchBands - 1) / kMatchBands;
    const int bands = blocks / group;
    const double band_pixels = double(kBlockLines) * group * width;
    std::vector<std::vector<Profile>> out;
    const std::size_t used = std::min<std::size_t>(frames.size(), kMatchFrames);
    for (std::size_t i = 0; i < used; ++i) {
        // Evenly over the frames looked at, the first and last included.
        const ReducedFrame& f = frames[used > 1 ? i * (frames.size() - 1) / (used - 1) : 0];
        std::vector<Profile> profiles(bands);
        for (int band = 0; band < bands; ++band) {
            Profile& p = profiles[band];
            p.value.assign(width, 0);
            p.weight.assign(width, 0);
            double clipped = 0;
            for (int b = band * group; b < (band + 1) * group; ++b) clipped += f.clipped[b];
            if (clipped > 0.005 * band_pixels) continue;
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int b = band * group; b < (band + 1) * group; ++b) sum += f.sums[std::size_t(b) * width + x];
                const double mean = sum / (kBlockLines * group);
                if (mean < 2 * kDarkLevel) continue;
                p.value[x] = float(std::log(mean));
                p.weight[x] = 1;
            }
        }
        out.push_back(std::move(profiles));
    }
    return out;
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

// The column gains of a log pattern, scaled to a mean of 1.
std::vector<double> RelativeGains(const std::vector<double>& log_gain) {
    std::vector<double> gains(log_gain.size());
    double sum = 0;
    for (std::size_t x = 0; x < gains.size(); ++x) sum += gains[x] = std::exp(log_gain[x]);
    for (double& g : gains) g *= double(gains.size()) / sum;
    return gains;
}

std::string Lines(int first, int last) { return "lines " + std::to_string(first) + "-" + std::to_string(last); }
}  // namespace

AutoChoice AutoSearch::Choose() {
    const State& s = *state_;
    const int blocks = BlockCount(s.height);
    if (!s.sse2) return Refusal("this processor lacks SSE2, which the automatic choice needs");
    if (s.frames.size() < 2)
        return Refusal("with " + std::to_string(s.frames.size()) +
                       " frame to look at, stripes cannot be told from the picture");
    if (blocks < 3 || s.width < 16) return Refusal("the frame is too small to tell stripes from the picture");

    const StripePattern pattern =
        LearnStripePattern(LogProfiles(s.frames, s.width, blocks), std::clamp(s.width / 6, 8, 128));
    if (!pattern.found)
        return Refusal("the picture does not move sideways, so its detail cannot be told from stripes");

    ScoreInput input;
    input.frames = &s.frames;
    input.width = s.width;
    input.blocks = blocks;
    input.first_usable = (kEdgeLines + kBlockLines - 1) / kBlockLines;
    input.last_usable = std::min(blocks - 1, (s.height - kEdgeLines - kBlockLines) / kBlockLines);
    for (double g : pattern.log_gain) input.stripe_gain.push_back(std::exp(g));
    input.depth_percent = pattern.depth_percent;
    // The host's 12-bit scale: a sample of fewer bits is shifted up to it.
    input.sample_step = s.bits < 12 ? 1 << (12 - s.bits) : 1;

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
    if (!few.found && !many.found) return Refusal("every line is too dark or clipped to measure");
    const bool few_wins =
        few.found && (!many.found || few.residual_percent <= kFlatPreference * many.residual_percent);
    const RangeScore& best = few_wins ? few : many;
    // A flat band: its picture alone, in one frame, would already leave
    // less than half the stripes (whatever number of frames averages out
    // the noise); else the range relies on many frames of moving picture.
    const double one_frame = PredictRange(input, best.first_block, best.last_block, 1);
    const bool flat = one_frame >= 0 && one_frame <= kMaxResidualShare * pattern.depth_percent;

    AutoChoice c;
    c.stripe_depth_percent = pattern.depth_percent;
    c.expected_residual_percent = best.residual_percent;
    c.pattern_uncertainty_percent = pattern.uncertainty_percent;
    c.pattern = RelativeGains(pattern.log_gain);
    if (pattern.depth_percent < kMinDepthPercent) {
        c.refusal = "the clip shows no stripes to speak of (" + Percent(pattern.depth_percent) +
                    " deep), so there is nothing to search for; to search anyway, give a range with "
                    "--search FIRST,LAST,FRAMES";
        return c;
    }
    if (pattern.uncertainty_percent > kMaxUncertaintyShare * pattern.depth_percent) {
        c.refusal = "the stripes learnt from different frames disagree (by " + Percent(pattern.uncertainty_percent) +
                    " of their " + Percent(pattern.depth_percent) + "): " + kWhatToDo;
        return c;
    }
    if (best.residual_percent > kMaxResidualShare * pattern.depth_percent) {
        c.refusal = "no range tells the stripes from the picture (the best would leave " +
                    Percent(best.residual_percent) + " of their " + Percent(pattern.depth_percent) + "): " +
                    kWhatToDo;
        return c;
    }
    int first = best.first_block * kBlockLines, last = best.last_block * kBlockLines + kBlockLines - 1;
    TrimRange(s.frames, s.width, best.frames, first, last);
    const int margin = flat && last - first >= 4 * kBandMargin ? kBandMargin : 0;
    c.found = true;
    c.first = first + margin;
    c.last = last - margin;
    c.frames = best.frames;
    c.start = 0;
    c.reason = flat ? AutoReason::kFlatBand : AutoReason::kManyFrames;
    c.why = flat ? "flat band: " + Lines(c.first, c.last) + " are the same across the width"
                 : "many frames: the moving picture of frames 0-" + std::to_string(c.frames - 1) +
                       " averages out over " + Lines(c.first, c.last);
    return c;
}
