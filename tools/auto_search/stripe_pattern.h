// Learns the stripe pattern from motion. The stripes stay where they are in
// the frame while the scene moves: where a tile's scene in frame j is its
// scene of frame i moved by d pixels, the difference of their log profiles
// at x and x − d is the stripes' log gain at x minus that at x − d. A
// least-squares fit of these differences over every pair of frames and
// tile gives the log gain of every column, up to a constant.
#pragma once

#include <vector>

#include "tools/auto_search/frame_motion.h"

struct StripePattern {
    bool found = false;
    std::vector<double> log_gain;  // per column, mean 0: ln(stripe gain)
    double depth_percent = 0;      // rms of the gain ÷ its mean − 1, in percent
    // The likely error of the pattern: half the rms difference of the
    // patterns learnt from two disjoint halves of the evidence (over the
    // columns both learnt): the top and bottom halves of the bands, the
    // earlier and later halves of the frames, or the pairs of neighbouring
    // frames and those further apart, whichever disagree most.
    double uncertainty_percent = 0;
};

StripePattern LearnStripePattern(const Motion& motion);

// The rms of a − b (of a alone without b), in percent.
double RmsPercent(const std::vector<double>& a, const std::vector<double>* b = nullptr);
