// Learns the stripe pattern from motion. The stripes stay where they are in
// the frame while the scene moves: where a band's scene in frame j is its
// scene of frame i shifted by d pixels, the difference of their log profiles
// at x and x − d is the stripes' log gain at x minus that at x − d. A
// least-squares fit of these differences over every pair of frames and
// band gives the log gain of every column, up to a constant.
#pragma once

#include <vector>

#include "tools/auto_search/shift_match.h"

struct StripePattern {
    bool found = false;
    std::vector<double> log_gain;  // per column, mean 0: ln(stripe gain)
    double depth_percent = 0;      // rms of the gain ÷ its mean − 1, in percent
    // Half the rms difference of the patterns learnt from two disjoint
    // halves of the frame pairs: the likely error of the whole pattern.
    double uncertainty_percent = 0;
    int matches = 0;  // pairs of band profiles that the fit used
};

// `log_profiles[f][b]`: the log of band b's column means in the f-th frame
// looked at (in the order of the clip), with weight 0 where a column is too
// dark or clipped to use. Shifts are searched up to `max_shift` pixels.
StripePattern LearnStripePattern(const std::vector<std::vector<Profile>>& log_profiles, int max_shift);
