// Predicts, for candidate ranges (runs of 16-line blocks, the first N
// frames), how much of a column pattern the search over that range would
// leave in the whole clip, given the stripe pattern learnt from motion.
//
// The search sets column x's gain to target ÷ a(x), a(x) the column's
// average over the range. Corrected, the clip's column x is its clean self
// times stripe(x) × gain(x), so the pattern it is left with is
// stripe(x) ÷ a(x), scaled to a mean of 1: the range's own scene unevenness.
// To this the prediction adds the estimation's integer arithmetic: every
// pixel's luma ÷ N is truncated (the average comes out about (N − 1) ÷ 2
// low, and its error differs from column to column: by little where the
// column's values spread over far more than N, by as much as a pixel's own
// error where they hardly vary, as on a flat band; not at all where N
// divides the samples' step), and the average itself is an integer (a
// rounding error of 1 ÷ √12 levels, over a(x)).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/auto_search/luma_blocks.h"

struct RangeScore {
    bool found = false;
    int first_block = 0, last_block = 0;  // inclusive
    int frames = 0;                       // the first `frames` frames of the clip
    double residual_percent = 0;          // predicted rms of the pattern left, in percent
};

struct ScoreInput {
    const std::vector<ReducedFrame>* frames = nullptr;  // in the clip's order
    int width = 0;
    int blocks = 0;
    int first_usable = 0, last_usable = -1;  // blocks away from the frame's edges
    std::vector<double> stripe_gain;         // per column, the learnt pattern (mean about 1)
    double depth_percent = 0;                // its rms deviation from 1
    int sample_step = 1;                     // host units between sample values: 16 at 8 bits, 4 at 10
};

// The best range over the first `frames` frames of the clip, judged by the
// frames looked at among them; not found when every range has lines too
// dark or clipped.
RangeScore BestRange(const ScoreInput& input, int frames);

// The predicted residual of blocks first..last over the first `frames`
// frames; negative where they are too dark or clipped to measure.
double PredictRange(const ScoreInput& input, int first_block, int last_block, int frames);

struct LineRange {
    int first = 0, last = 0;
};

// The lines of the range that are left once lines too dark or clipped to
// measure are dropped from its ends (a black bar's edge within a block),
// judged over the frames looked at among the first `frames_in_range`.
LineRange TrimRange(const std::vector<ReducedFrame>& frames, int width, int frames_in_range, LineRange range);

// Columns whose average over a range lies below this (host scale, 8-bit
// 8) are too dark to measure; the range's mean must reach twice it.
inline constexpr double kDarkLevel = 8 << ShiftUp(8);
// A range with more clipped samples than this share is not measured. Below
// it, a clipped sample lacks its stripe: the prediction adds the share
// times the stripes' depth.
inline constexpr double kMaxClippedShare = 0.1;
