// The horizontal shift between two line profiles of the same band in two
// frames: the d for which g(x) ≈ f(x − d), to a fraction of a pixel, and
// how well that shift explains g.
#pragma once

#include <vector>

// A profile: a value per column and its weight (0: the column is left out,
// too dark or clipped).
struct Profile {
    std::vector<float> value;
    std::vector<float> weight;
};

struct ShiftEstimate {
    // False also where no shift explains g at least twice as well as f
    // itself (no shift) does.
    bool found = false;
    double shift = 0;
    // 1 − (mismatch at the shift) ÷ (the mismatch of two unrelated profiles
    // of the same spread): 1 for a perfect match, about 0 for none.
    double quality = 0;
};

// Searches every shift up to `max_shift` pixels either way, coarsely on a
// quarter of the columns, then at full resolution and between pixels.
ShiftEstimate FindShift(const Profile& f, const Profile& g, int max_shift);

// Searches within 2 pixels of `guess` only.
ShiftEstimate RefineShift(const Profile& f, const Profile& g, double guess);

// f at x − d by linear interpolation between columns; false where either
// neighbour is outside the profile or left out.
bool ShiftedValue(const Profile& f, int x, double d, float& value);
