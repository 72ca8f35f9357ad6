// How the picture moves between the frames the analysis learns from. For
// pairs of them, every band of lines is followed up or down by its row
// profile (which the stripes, constant along a column, do not change),
// then, tile by tile across the width, sideways by its column profile less
// what stays put over the clip (the stripes, and a still part of the
// scene). A band's column profiles in both frames, the earlier one taken at
// the lines its picture came from, hold the equations of the stripes (see
// stripe_pattern.h). Local shifts per tile follow a slow zoom or a slight
// turn as well as a pan; a tile that stands still teaches nothing and is
// left out.
#pragma once

#include <vector>

#include "tools/auto_search/luma_blocks.h"
#include "tools/auto_search/shift_match.h"

// A band of lines seen in frames i < j (indices among the frames learnt
// from). Its picture moved down by dy(x) = dy + dy_slope × (x − width ÷ 2)
// lines (a turn moves one side up and the other down). Where it did, f is
// the log of frame i's column means at the lines the band's picture came
// from, and g that of frame j's over the same lines of the band (those
// whose picture was in frame i too); where it did not, both are empty and
// the frames' own band profiles stand for them.
struct BandPair {
    int i = 0, j = 0, band = 0;
    double dy = 0, dy_slope = 0;
    Profile f, g;
};

// A tile of a band pair whose picture moved `shift` columns right:
// g(x) ≈ f(x − shift) for x in the span, apart from the stripes.
struct Match {
    int pair = 0;
    Span span;
    double shift = 0;
    double weight = 1;  // of each of its equations in the fit
};

struct Motion {
    // [frame][band]: the log of the band's column means in the frame, with
    // weight 0 where a column is too dark or clipped.
    std::vector<std::vector<Profile>> bands;
    std::vector<BandPair> pairs;
    std::vector<Match> matches;
    int width = 0;
    int band_count = 0;  // bands of lines, top to bottom
    int frames = 0;     // frames learnt from
    int max_shift = 0;  // columns a tile's picture may move between two frames

    // The pair's profiles: frame i's where the band's picture came from,
    // frame j's, and frame i's at the band's own lines (the picture as it
    // would be had it stood still).
    const Profile& From(const BandPair& p) const { return p.f.value.empty() ? Still(p) : p.f; }
    const Profile& To(const BandPair& p) const {
        return p.g.value.empty() ? bands[std::size_t(p.j)][std::size_t(p.band)] : p.g;
    }
    const Profile& Still(const BandPair& p) const { return bands[std::size_t(p.i)][std::size_t(p.band)]; }
};

// Whether a tile's shift can teach: a good match (ShiftEstimate::quality
// at least 0.5) of at least half a pixel, not at the end of the search.
bool UsableShift(const ShiftEstimate& e, int max_shift);

// `frames`: the frames learnt from, in the clip's order, each with its rows
// (ReducedFrame::rows), of `width` columns.
Motion FollowMotion(const std::vector<const ReducedFrame*>& frames, int width);

// The log of a row cell's mean level (a sum of 4 lines, host scale), and
// whether it can be used: neither too dark to measure nor near white, where
// a sample may have clipped and lost its stripe.
struct RowLog {
    float value;
    bool usable;
};
RowLog LogOfRow(unsigned row_sum);
