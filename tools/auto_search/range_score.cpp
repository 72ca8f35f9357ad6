#include "tools/auto_search/range_score.h"

#include <algorithm>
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
// One pass: the rms of ratio ÷ its mean − 1 is √(mean of ratio² ÷ (mean of
// ratio)² − 1), the ratios being stripe ÷ a scaled to about 1 (a ÷ level),
// which keeps the difference well within double precision.
double PredictResidual(const std::vector<double>& sum, double samples, int frames, int lines,
                       const std::vector<double>& stripe_gain) {
    const std::size_t width = sum.size();
    const double truncation = 0.5 * (frames - 1);
    const double* sums = sum.data();
    const double* gain = stripe_gain.data();
    double total = 0;
#pragma omp simd reduction(+ : total)
    for (std::size_t x = 0; x < width; ++x) total += sums[x];
    const double level = total / samples / double(width) - truncation;
    if (level < 2 * kDarkLevel) return -1;
    const double to_ratio = samples * level;  // a(x) ÷ level = sum(x) ÷ (samples · level) − …
    const double offset = truncation / level;
    double lowest = 1e300, r1 = 0, r2 = 0, inverse_squares = 0;
#pragma omp simd reduction(+ : r1, r2, inverse_squares) reduction(min : lowest)
    for (std::size_t x = 0; x < width; ++x) {
        const double a = sums[x] / to_ratio - offset;  // a(x) ÷ level
        const double r = gain[x] / a;
        lowest = std::min(lowest, a);
        r1 += r;
        r2 += r * r;
        inverse_squares += 1 / (a * a);
    }
    if (lowest * level < kDarkLevel) return -1;
    const double n = double(width);
    const double unevenness = std::max(0.0, r2 / n / ((r1 / n) * (r1 / n)) - 1);
    // The average's own rounding, and the spread of the per-pixel
    // truncations over frames × lines pixels, relative to a(x).
    const double rounding = (1 + double(frames) / lines) / 12 * inverse_squares / (level * level) / n;
    return 100 * std::sqrt(unevenness + rounding);
}
}  // namespace

namespace {
// Columns x = 0, stride, 2 · stride, ... of every usable block's sums over
// the frames seen, and of the pattern, packed; with the blocks' clipped
// counts.
struct Columns {
    std::vector<std::vector<double>> block_sums;
    std::vector<double> gain;
    std::vector<double> block_clipped;
    double block_pixels = 0;  // pixels of one block over the frames seen
};

Columns PackColumns(const ScoreInput& input, const std::vector<const ReducedFrame*>& seen, int stride) {
    Columns c;
    const std::size_t width = std::size_t(input.width);
    const std::size_t packed = (width + stride - 1) / stride;
    c.block_sums.assign(input.blocks, std::vector<double>(packed, 0));
    c.block_clipped.assign(input.blocks, 0);
    for (std::size_t i = 0; i < packed; ++i) c.gain.push_back(input.stripe_gain[i * stride]);
    for (int b = input.first_usable; b <= input.last_usable; ++b)
        for (const ReducedFrame* f : seen) {
            const std::uint16_t* row = f->sums.data() + std::size_t(b) * width;
            double* out = c.block_sums[b].data();
            for (std::size_t i = 0; i < packed; ++i) out[i] += row[i * stride];
            c.block_clipped[b] += f->clipped[b];
        }
    c.block_pixels = double(kBlockLines) * double(width) * double(seen.size());
    return c;
}

// The predicted residual of blocks b0..b1 on the packed columns, or
// negative where it is too dark or clipped to measure.
double RunResidual(const ScoreInput& input, const Columns& c, int b0, int b1, int frames, double frames_seen) {
    std::vector<double> sum(c.gain.size(), 0.0);
    double clipped = 0;
    for (int b = b0; b <= b1; ++b) {
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += c.block_sums[b][i];
        clipped += c.block_clipped[b];
    }
    const int blocks = b1 - b0 + 1;
    if (clipped > kMaxClippedShare * c.block_pixels * blocks) return -1;
    const double samples = double(kBlockLines) * blocks * frames_seen;
    const double r = PredictResidual(sum, samples, frames, kBlockLines * blocks, c.gain);
    if (r < 0) return -1;
    const double clipped_part = clipped / (c.block_pixels * blocks) * input.depth_percent;
    return std::sqrt(r * r + clipped_part * clipped_part);
}

// Scores every run of usable blocks on the packed columns; calls
// keep(first_block, last_block, residual) for each measurable one.
template <class Keep>
void ScoreRuns(const ScoreInput& input, const Columns& c, int frames, double frames_seen, Keep keep) {
    std::vector<double> sum(c.gain.size());
    for (int b0 = input.first_usable; b0 <= input.last_usable; ++b0) {
        std::fill(sum.begin(), sum.end(), 0.0);
        double clipped = 0;
        for (int b1 = b0; b1 <= input.last_usable; ++b1) {
            const double* add = c.block_sums[b1].data();
            double* to = sum.data();
#pragma omp simd
            for (std::size_t i = 0; i < sum.size(); ++i) to[i] += add[i];
            clipped += c.block_clipped[b1];
            const int blocks = b1 - b0 + 1;
            if (clipped > kMaxClippedShare * c.block_pixels * blocks) break;  // longer runs keep the clipped block
            // A block sum adds 16 lines: the column average is sum ÷ samples.
            const double samples = double(kBlockLines) * blocks * frames_seen;
            double r = PredictResidual(sum, samples, frames, kBlockLines * blocks, c.gain);
            if (r < 0) continue;
            const double clipped_part = clipped / (c.block_pixels * blocks) * input.depth_percent;
            keep(b0, b1, std::sqrt(r * r + clipped_part * clipped_part));
        }
    }
}
}  // namespace

RangeScore BestRange(const ScoreInput& input, int frames) {
    constexpr double kNearBest = 1.1;
    RangeScore best;
    const std::vector<const ReducedFrame*> seen = FramesBefore(*input.frames, frames);
    if (seen.empty()) return best;
    // Every run is scored on every 4th column (the rms over a quarter of
    // the columns ranks them well enough); the runs within 1.3 times the
    // best of these are scored again on every column.
    const int stride = input.width >= 512 ? 4 : 1;
    struct Run {
        int b0, b1;
        double residual;
    };
    std::vector<Run> runs;
    ScoreRuns(input, PackColumns(input, seen, stride), frames, double(seen.size()),
              [&](int b0, int b1, double r) { runs.push_back({b0, b1, r}); });
    if (runs.empty()) return best;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.residual < b.residual; });
    if (stride > 1) {
        const Columns all = PackColumns(input, seen, 1);
        const double limit = 1.3 * runs[0].residual;  // rescored: at most 32 of them
        std::vector<Run> rescored;
        for (std::size_t i = 0; i < runs.size() && i < 32 && runs[i].residual <= limit; ++i) {
            const double r = RunResidual(input, all, runs[i].b0, runs[i].b1, frames, double(seen.size()));
            if (r >= 0) rescored.push_back({runs[i].b0, runs[i].b1, r});
        }
        if (rescored.empty()) return best;
        std::sort(rescored.begin(), rescored.end(), [](const Run& a, const Run& b) { return a.residual < b.residual; });
        runs = rescored;
    }
    // Among the runs predicted within 10 % of the best, the longest: the
    // prediction judges many-frame ranges by a sample of their frames, and
    // more lines average out more of what the sample missed.
    const Run* chosen = &runs[0];
    for (const Run& run : runs)
        if (run.residual <= kNearBest * runs[0].residual && run.b1 - run.b0 > chosen->b1 - chosen->b0) chosen = &run;
    best.found = true;
    best.first_block = chosen->b0;
    best.last_block = chosen->b1;
    best.frames = frames;
    best.residual_percent = chosen->residual;
    return best;
}

double PredictRange(const ScoreInput& input, int first_block, int last_block, int frames) {
    const std::vector<const ReducedFrame*> seen = FramesBefore(*input.frames, frames);
    if (seen.empty()) return -1;
    return RunResidual(input, PackColumns(input, seen, 1), first_block, last_block, frames, double(seen.size()));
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
