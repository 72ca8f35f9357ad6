#include "tools/auto_search/range_score.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "search/column_gain_rule.h"
#include "tools/auto_search/luma_blocks.h"

namespace {
// The frames looked at among the first `count` of the clip.
std::vector<const ReducedFrame*> FramesBefore(const std::vector<ReducedFrame>& frames, int count) {
    std::vector<const ReducedFrame*> out;
    for (const ReducedFrame& f : frames)
        if (f.frame < count) out.push_back(&f);
    return out;
}

// What the estimation's integer arithmetic does to one range's column
// averages, in host units. Every pixel's luma v (a multiple of `step`: 16
// for 8-bit samples, 4 for 10-bit) is divided by N with truncation, so the
// error v mod N takes the values 0, g, 2g, .. N − g with g = gcd(step, N):
// it is (N − g) ÷ 2 on average (the offset), and none at all where N
// divides the step. Its variance over a column, (N² − g²) ÷ 12 a pixel,
// reaches the column's average in one of two ways:
//  - the pixels' errors are independent where a column's values spread
//    over far more than N (moving picture): (N² − g²) ÷ (12 · N · L) over
//    its N frames × L lines;
//  - they are one and the same where its values hardly vary (a flat band):
//    v mod N is then the column's own, and differs from column to column
//    by the whole (N² − g²) ÷ 12. Between the two, the sawtooth's first
//    harmonic smoothed by a spread σ keeps exp(−4π²σ² ÷ N²) of it. σ is
//    taken from the 16-line block means over the range's blocks and the
//    frames looked at, which underestimates the spread within a block:
//    it predicts more error on flat content, favouring fewer frames there.
// Besides, the final ÷ L leaves a rounding error of 1 ÷ 12.
struct Truncation {
    double offset = 0;
    double independent = 0;  // variance of a column's average (host units²): independent errors and the rounding
    double correlated = 0;   // added where the column's values do not spread at all
    double smoothing = 0;    // 4π² ÷ N² per host unit² of a block sum's variance (16² × the mean's)
};

// Whether the truncation errs at all: not where N divides the step.
bool Truncates(int frames, int step) { return std::gcd(std::max(frames, 1), std::max(step, 1)) < frames; }

Truncation TruncationOf(int frames, int lines, int step) {
    const double n = std::max(frames, 1);
    const double g = std::gcd(std::max(frames, 1), std::max(step, 1));
    const double share = (n * n - g * g) / 12;
    Truncation t;
    t.offset = 0.5 * (n - g);
    t.independent = share / (n * lines) + 1.0 / 12;
    t.correlated = share;
    t.smoothing = 4 * std::numbers::pi * std::numbers::pi / (n * n) / double(kBlockLines * kBlockLines);
    return t;
}

// A range's columns over the frames looked at: per column, the sum of its
// block sums and of their squares (only where the search truncates),
// `cells` block sums each (blocks × frames), `samples` pixels.
struct RunColumns {
    const double* sums;
    const double* squares;
    std::size_t width;
    double cells;
    double samples;
};

// exp(−z) for z >= 0 as (1 + z ÷ 16)^−16, which the loops over columns
// vectorise: never below exp(−z), which errs towards more truncation
// error, at most 0.02 above it (near z = 2), and 2 · 10⁻⁶ at z = 20.
inline double KeptShare(double z) {
    const double t = 1 / (1 + z * (1.0 / 16));
    const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    return t8 * t8;
}

// What one pass over a range's columns gathers, a(x) being the column's
// average over `level`: Σ stripe ÷ a, Σ (stripe ÷ a)², the lowest a, and
// Σ of the truncation's variance (host units²) ÷ a².
struct ColumnSums {
    double r1 = 0, r2 = 0, lowest = 1e300, truncation = 0;
};

// `Varies`: whether the truncation's share differs from column to column
// with their spread (none where N divides the step).
template <bool Varies>
ColumnSums SumColumns(const RunColumns& run, const Truncation& t, const double* gain, double level) {
    const double* sums = run.sums;
    const double* squares = run.squares;
    const double to_relative = 1 / (run.samples * level);  // a(x) ÷ level = sum(x) ÷ (samples · level) − …
    const double offset = t.offset / level;
    const double per_cell = 1 / run.cells;
    // The estimation's target, about the range's level; a column it leaves
    // at 1.0 (search/column_gain_rule.h) keeps its stripe.
    const std::int32_t scaled_target = std::int32_t(level) * kNeutralGain;
    double r1 = 0, r2 = 0, lowest = 1e300, truncation = 0;
#pragma omp simd reduction(+ : r1, r2, truncation) reduction(min : lowest)
    for (std::size_t x = 0; x < run.width; ++x) {
        const double a = sums[x] * to_relative - offset;
        const double inverse = 1 / a;
        const bool corrected = ColumnOutcomeFor(scaled_target, std::int32_t(a * level)) == ColumnOutcome::measured;
        const double r = corrected ? gain[x] * inverse : gain[x];
        lowest = std::min(lowest, a);
        r1 += r;
        r2 += r * r;
        double variance = t.independent;
        if constexpr (Varies) {
            const double mean = sums[x] * per_cell;
            const double spread = std::max(0.0, squares[x] * per_cell - mean * mean);
            variance += t.correlated * KeptShare(t.smoothing * spread);
        }
        truncation += variance * inverse * inverse;
    }
    return {r1, r2, lowest, truncation / (level * level)};
}

// The predicted residual (percent) of one range searched over `frames`
// frames of `lines` lines, its columns as in `run`. Negative when the
// range is too dark. The rms of ratio ÷ its mean − 1 is √(mean of ratio² ÷
// (mean of ratio)² − 1), the ratios being stripe ÷ a scaled to about 1
// (a ÷ level), which keeps the difference well within double precision.
double PredictResidual(const RunColumns& run, int frames, int lines, int step,
                       const std::vector<double>& stripe_gain) {
    const std::size_t width = run.width;
    const Truncation t = TruncationOf(frames, lines, step);
    const double* sums = run.sums;
    double total = 0;
#pragma omp simd reduction(+ : total)
    for (std::size_t x = 0; x < width; ++x) total += sums[x];
    const double level = total / run.samples / double(width) - t.offset;
    if (level < 2 * kDarkLevel) return -1;
    const ColumnSums c = t.correlated > 0 ? SumColumns<true>(run, t, stripe_gain.data(), level)
                                          : SumColumns<false>(run, t, stripe_gain.data(), level);
    if (c.lowest * level < kDarkLevel) return -1;
    const double n = double(width);
    const double unevenness = std::max(0.0, c.r2 / n / ((c.r1 / n) * (c.r1 / n)) - 1);
    // The truncation's and rounding's spread over the columns, relative to a(x).
    return 100 * std::sqrt(unevenness + c.truncation / n);
}
}  // namespace

namespace {
// Columns x = 0, stride, 2 · stride, ... of every usable block's sums over
// the frames seen, and of their squares where a search over `frames`
// frames truncates, and of the pattern, packed; with the blocks' clipped
// counts.
struct Columns {
    std::vector<std::vector<double>> block_sums;
    std::vector<std::vector<double>> block_squares;  // empty where not needed
    std::vector<double> gain;
    std::vector<double> block_clipped;
    double block_pixels = 0;  // pixels of one block over the frames seen
};

Columns PackColumns(const ScoreInput& input, const std::vector<const ReducedFrame*>& seen, int stride, int frames) {
    Columns c;
    const std::size_t width = std::size_t(input.width);
    const std::size_t packed = (width + stride - 1) / stride;
    c.block_sums.assign(input.blocks, std::vector<double>(packed, 0));
    const bool spread = Truncates(frames, input.sample_step);
    if (spread) c.block_squares.assign(input.blocks, std::vector<double>(packed, 0));
    c.block_clipped.assign(input.blocks, 0);
    for (std::size_t i = 0; i < packed; ++i) c.gain.push_back(input.stripe_gain[i * stride]);
    for (int b = input.first_usable; b <= input.last_usable; ++b)
        for (const ReducedFrame* f : seen) {
            const std::uint16_t* row = f->sums.data() + std::size_t(b) * width;
            double* out = c.block_sums[b].data();
            for (std::size_t i = 0; i < packed; ++i) out[i] += row[i * stride];
            if (spread) {
                double* squares = c.block_squares[b].data();
                for (std::size_t i = 0; i < packed; ++i) squares[i] += double(row[i * stride]) * row[i * stride];
            }
            c.block_clipped[b] += f->clipped[b];
        }
    c.block_pixels = double(kBlockLines) * double(width) * double(seen.size());
    return c;
}

// A run of blocks b0..b1 as it grows: its column sums (and squares, where
// the columns hold them) added up, and its clipped samples.
struct BlockRun {
    std::vector<double> sum, squares;
    double clipped = 0;

    void Clear(const Columns& c) {
        sum.assign(c.gain.size(), 0.0);
        squares.assign(c.block_squares.empty() ? 0 : c.gain.size(), 0.0);
        clipped = 0;
    }
    void Add(const Columns& c, int b) {
        AddTo(sum, c.block_sums[b]);
        if (!squares.empty()) AddTo(squares, c.block_squares[b]);
        clipped += c.block_clipped[b];
    }
    static void AddTo(std::vector<double>& to, const std::vector<double>& add) {
        double* out = to.data();
        const double* in = add.data();
#pragma omp simd
        for (std::size_t i = 0; i < to.size(); ++i) out[i] += in[i];
    }
};

// The predicted residual of a run of `blocks` blocks, or negative where it
// is too dark or clipped to measure.
double RunResidual(const ScoreInput& input, const Columns& c, BlockRun& run, int blocks, int frames,
                   double frames_seen) {
    if (run.clipped > kMaxClippedShare * c.block_pixels * blocks) return -1;
    // A block sum adds 16 lines: the column average is sum ÷ samples.
    const RunColumns columns{run.sum.data(), run.squares.data(), run.sum.size(), double(blocks) * frames_seen,
                             double(kBlockLines) * blocks * frames_seen};
    const double r = PredictResidual(columns, frames, kBlockLines * blocks, input.sample_step, c.gain);
    if (r < 0) return -1;
    const double clipped_part = run.clipped / (c.block_pixels * blocks) * input.depth_percent;
    return std::sqrt(r * r + clipped_part * clipped_part);
}

double BlocksResidual(const ScoreInput& input, const Columns& c, int b0, int b1, int frames, double frames_seen) {
    BlockRun run;
    run.Clear(c);
    for (int b = b0; b <= b1; ++b) run.Add(c, b);
    return RunResidual(input, c, run, b1 - b0 + 1, frames, frames_seen);
}

// Scores every run of usable blocks on the packed columns; calls
// keep(first_block, last_block, residual) for each measurable one.
template <class Keep>
void ScoreRuns(const ScoreInput& input, const Columns& c, int frames, double frames_seen, Keep keep) {
    BlockRun run;
    for (int b0 = input.first_usable; b0 <= input.last_usable; ++b0) {
        run.Clear(c);
        for (int b1 = b0; b1 <= input.last_usable; ++b1) {
            run.Add(c, b1);
            const int blocks = b1 - b0 + 1;
            if (run.clipped > kMaxClippedShare * c.block_pixels * blocks) break;  // longer runs keep the clipped block
            const double r = RunResidual(input, c, run, blocks, frames, frames_seen);
            if (r >= 0) keep(b0, b1, r);
        }
    }
}
}  // namespace

namespace {
// In a frame at least kStrideWidth wide, every run is scored first on every
// 4th column (the rms over a quarter of the columns ranks them well
// enough); the runs within kRescoredShare of the best of these, at most
// kMostRescored, are scored again on every column. Of the runs within
// kNearBest of the best, the longest is chosen.
constexpr int kStrideWidth = 512;
constexpr int kStride = 4;
constexpr double kRescoredShare = 1.3;
constexpr std::size_t kMostRescored = 32;
constexpr double kNearBest = 1.1;
}  // namespace

RangeScore BestRange(const ScoreInput& input, int frames) {
    RangeScore best;
    const std::vector<const ReducedFrame*> seen = FramesBefore(*input.frames, frames);
    if (seen.empty()) return best;
    const int stride = input.width >= kStrideWidth ? kStride : 1;
    struct Run {
        int b0, b1;
        double residual;
    };
    std::vector<Run> runs;
    ScoreRuns(input, PackColumns(input, seen, stride, frames), frames, double(seen.size()),
              [&](int b0, int b1, double r) { runs.push_back({b0, b1, r}); });
    if (runs.empty()) return best;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.residual < b.residual; });
    if (stride > 1) {
        const Columns all = PackColumns(input, seen, 1, frames);
        const double limit = kRescoredShare * runs[0].residual;
        std::vector<Run> rescored;
        for (std::size_t i = 0; i < runs.size() && i < kMostRescored && runs[i].residual <= limit; ++i) {
            const double r = BlocksResidual(input, all, runs[i].b0, runs[i].b1, frames, double(seen.size()));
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
    return BlocksResidual(input, PackColumns(input, seen, 1, frames), first_block, last_block, frames, double(seen.size()));
}

LineRange TrimRange(const std::vector<ReducedFrame>& frames, int width, int frames_in_range, LineRange range) {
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
    while (range.first < range.last && !measurable(range.first)) ++range.first;
    while (range.last > range.first && !measurable(range.last)) --range.last;
    return range;
}
