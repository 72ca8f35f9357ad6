#include "tools/auto_search/search_range.h"

#include <algorithm>
#include <cmath>

#include "tools/auto_search/frame_motion.h"
#include "tools/auto_search/frame_plan.h"
#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/robust_statistics.h"

namespace {
// The frame counts tried: a flat band needs no more than a few frames to
// average out its noise. (Many frames of moving picture would average out
// the scene too, but never as well as the pattern learnt from that motion,
// put into the gain block.)
constexpr int kFewFrames[] = {1, 4, 16};
// Lines this close to the top or bottom of the frame are never chosen.
constexpr int kEdgeLines = 8;
// A flat band's range keeps this many lines away from its blocks' ends,
// where the picture next to a band bleeds in.
constexpr int kBandMargin = 2;
// Lines are flat in the picture where their rows differ from one another,
// once their mean difference is taken away, by at most this (rms over the
// columns, percent; the median over the row pairs of the frames learnt
// from): noise, not detail.
constexpr double kFlatRowsPercent = 2;

ScoreInput RangeInput(const ClipLook& clip, const StripePattern& pattern) {
    ScoreInput input;
    input.frames = clip.frames;
    input.width = clip.width;
    input.blocks = BlockCount(clip.height);
    input.first_usable = (kEdgeLines + kBlockLines - 1) / kBlockLines;
    input.last_usable = std::min(input.blocks - 1, (clip.height - kEdgeLines - kBlockLines) / kBlockLines);
    for (double g : pattern.log_gain) input.stripe_gain.push_back(std::exp(g));
    input.depth_percent = pattern.depth_percent;
    // The host's 12-bit scale: a sample of fewer bits is shifted up to it.
    input.sample_step = 1 << ShiftUp(clip.bits);
    return input;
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

// Whether the range's lines are flat in the picture: the log levels of each
// row pair of the range, in the frames learnt from among the range's, differ
// by about the same in every column.
bool FlatInThePicture(const std::vector<ReducedFrame>& frames, int width, const RangeScore& range) {
    std::vector<double> unevenness;
    const int first_row = range.first_block * kRowsPerBlock, last_row = (range.last_block + 1) * kRowsPerBlock - 1;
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

std::string Lines(int first, int last) { return "lines " + std::to_string(first) + "-" + std::to_string(last); }
}  // namespace

SearchRange BestSearchRange(const ClipLook& clip, const StripePattern& pattern) {
    const ScoreInput input = RangeInput(clip, pattern);
    const int head = std::min({kHeadFrames, clip.available, int(clip.frames->size())});
    std::vector<int> counts;
    for (int count : kFewFrames)
        if (count <= head) counts.push_back(count);
    SearchRange best;
    best.score = BestOver(input, counts);
    best.flat_in_picture = best.score.found && FlatInThePicture(*clip.frames, clip.width, best.score);
    return best;
}

AutoChoice SearchChoice(const ClipLook& clip, const StripePattern& pattern, const RangeScore& range) {
    // A flat band: its picture alone, in one frame, would already leave
    // less than half the stripes (whatever number of frames averages out
    // the noise); else the range relies on many frames of moving picture.
    const ScoreInput input = RangeInput(clip, pattern);
    const double one_frame = PredictRange(input, range.first_block, range.last_block, 1);
    const bool flat = one_frame >= 0 && one_frame <= kMaxResidualShare * pattern.depth_percent;
    const auto [first, last] = TrimRange(*clip.frames, clip.width, range.frames,
                                         {range.first_block * kBlockLines, range.last_block * kBlockLines + kBlockLines - 1});
    const int margin = flat && last - first >= 4 * kBandMargin ? kBandMargin : 0;
    AutoChoice c;
    c.found = true;
    c.source = GainSource::kSearch;
    c.first = first + margin;
    c.last = last - margin;
    c.frames = range.frames;
    c.start = 0;
    c.reason = flat ? AutoReason::kFlatBand : AutoReason::kManyFrames;
    c.stripe_depth_percent = pattern.depth_percent;
    c.expected_residual_percent = range.residual_percent;
    c.why = flat ? "flat band: " + Lines(c.first, c.last) + " are the same across the width"
                 : "many frames: the moving picture of frames 0-" + std::to_string(c.frames - 1) +
                       " averages out over " + Lines(c.first, c.last);
    return c;
}
