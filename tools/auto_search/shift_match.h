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

// A shift must explain the change from f to g at least this many times as
// well as no shift does, unless a search is given its own `min_gain`.
inline constexpr double kMinGainOverStill = 2;

struct ShiftEstimate {
    // False also where no shift explains g at least `min_gain` times
    // (kMinGainOverStill by default) as well as f itself (no shift) does:
    // where the scene moves otherwise, or changes in place, the best shift
    // is a small, spurious one that explains little more.
    bool found = false;
    double shift = 0;
    // 1 − (mismatch at the shift) ÷ (the mismatch of two unrelated profiles
    // of the same spread): 1 for a perfect match, about 0 for none.
    double quality = 0;
};

// The columns of g that a match compares, from..to − 1 (a tile of the
// band); all of them when `to` is not above `from`.
struct Span {
    int from = 0, to = 0;
};

// Searches every shift up to `max_shift` pixels either way, coarsely on a
// quarter of the columns, then at full resolution and between pixels.
ShiftEstimate FindShift(const Profile& f, const Profile& g, int max_shift, Span span = {},
                        double min_gain = kMinGainOverStill);

// The same for short profiles: every shift at full resolution, then
// between pixels.
ShiftEstimate FindShortShift(const Profile& f, const Profile& g, int max_shift, Span span, double min_gain);

// Searches within 2 pixels of `guess` only.
ShiftEstimate RefineShift(const Profile& f, const Profile& g, double guess, Span span = {});

// f at x − d by linear interpolation between columns; false where either
// neighbour is outside the profile or left out.
bool ShiftedValue(const Profile& f, int x, double d, float& value);
