#include "tools/auto_search/range_score.h"

#include <cmath>

#include "tools/auto_search/luma_blocks.h"

namespace {
// The frames looked at among the first `count` of the clip.
std::vector<const ReducedFrame*> FramesBefore(const std::vector<ReducedFrame>& frames, int count) {
    std::vector<const ReducedFrame*> out;
    for (const ReducedFrame& f : frames)
        if (f.frame < count) out.push_back(&f);
    return out;
}

// The predicted residual (percent) of one range whose column sums over the
// frames looked at are `sum`, `samples` pixels per column, searched over
// `frames` frames of `lines` lines. Negative when the range is too dark.
double PredictResidual(const std::vector<double>& sum, double samples, int frames, int lines,
                       const std::vector<double>& stripe_gain) {
    const std::size_t width = sum.size();
    const double truncation = 0.5 * (frames - 1);
    double level = 0, lowest = 1e300;
    static thread_local std::vector<double> ratio;
    ratio.resize(width);
    double mean_ratio = 0, rounding = 0;
    for (std::size_t x = 0; x < width; ++x) {
        const double a = sum[x] / samples - truncation;
        level += a;
        lowest = std::min(lowest, a);
        ratio[x] = stripe_gain[x] / a;
        mean_ratio += ratio[x];
        // The average's own rounding, and the spread of the per-pixel
        // truncations over frames × lines pixels.
        rounding += (1 + double(frames) / lines) / (12 * a * a);
    }
    if (lowest < kDarkLevel || level / double(width) < 2 * kDarkLevel) return -1;
    mean_ratio /= double(width);
    double squares = 0;
    for (std::size_t x = 0; x < width; ++x) {
        const double e = ratio[x] / mean_ratio - 1;
        squares += e * e;
    }
    return 100 * std::sqrt((squares + rounding) / double(width));
}
}  // namespace

RangeScore BestRange(const ScoreInput& input, int frames) {
    RangeScore best;
    const std::vector<const ReducedFrame*> seen = FramesBefore(*input.frames, frames);
    if (seen.empty()) return best;
    const std::size_t width = std::size_t(input.width);
    // Per block: column sums over the frames seen, and the clipped count.
    std::vector<std::vector<double>> block_sums(input.blocks, std::vector<double>(width, 0));
    std::vector<double> block_clipped(input.blocks, 0);
    for (int b = input.first_usable; b <= input.last_usable; ++b)
        for (const ReducedFrame* f : seen) {
            const std::uint16_t* row = f->sums.data() + std::size_t(b) * width;
            for (std::size_t x = 0; x < width; ++x) block_sums[b][x] += row[x];
            block_clipped[b] += f->clipped[b];
        }
    const double block_pixels = double(kBlockLines) * double(width) * double(seen.size());
    std::vector<double> sum(width);
    for (int b0 = input.first_usable; b0 <= input.last_usable; ++b0) {
        std::fill(sum.begin(), sum.end(), 0.0);
        double clipped = 0;
        for (int b1 = b0; b1 <= input.last_usable; ++b1) {
            for (std::size_t x = 0; x < width; ++x) sum[x] += block_sums[b1][x];
            clipped += block_clipped[b1];
            const int blocks = b1 - b0 + 1;
            if (clipped > kMaxClippedShare * block_pixels * blocks) break;  // longer runs keep the clipped block
            // A block sum adds 16 lines: the column average is sum ÷ samples.
            const double samples = double(kBlockLines) * blocks * double(seen.size());
            double r = PredictResidual(sum, samples, frames, kBlockLines * blocks, input.stripe_gain);
            if (r < 0) continue;
            const double clipped_part = clipped / (block_pixels * blocks) * input.depth_percent;
            r = std::sqrt(r * r + clipped_part * clipped_part);
            if (!best.found || r < best.residual_percent) {
                best.found = true;
                best.first_block = b0;
                best.last_block = b1;
                best.frames = frames;
                best.residual_percent = r;
            }
        }
    }
    return best;
}

void TrimRange(const std::vector<ReducedFrame>& frames, int width, int frames_in_range, int& first, int& last) {
    const std::vector<const ReducedFrame*> seen = FramesBefore(frames, frames_in_range);
    auto measurable = [&](int y) {
        double mean = 0, clipped = 0;
        for (const ReducedFrame* f : seen) {
            mean += f->line_means[y];
            clipped += f->line_clipped[y];
        }
        const double n = double(std::max<std::size_t>(seen.size(), 1));
        return mean / n >= 2 * kDarkLevel && clipped / n <= kMaxClippedShare * width;
    };
    while (first < last && !measurable(first)) ++first;
    while (last > first && !measurable(last)) --last;
}
