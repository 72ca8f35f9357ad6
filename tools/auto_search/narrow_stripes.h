// The narrow stripes told from the picture itself, for still scenes and
// little motion. Over many lines and frames a column sees nearly what its
// close neighbours see, unless a stripe scales it: every row cell's log
// level is compared with the mean of its neighbours' on the same row
// (those within 8 columns, nearer ones weighing more), and a column's
// stripe is the typical difference over all its cells. Cells on texture
// (neighbours far from even) say little and weigh less; cells on an edge or
// an object that does not span the column are outliers and weigh nothing
// (a robust mean). Three rounds, each on the cells freed of the stripes
// found so far. What is wider than the neighbourhood cannot be told from
// the scene this way and is left out: the pattern keeps only what differs
// from the mean of the 33 columns around it.
//
// The same is learnt from the top and the bottom half of the lines
// separately: stripes are the same over the whole height, most of a
// scene's structure is not, so the two halves' disagreement is the likely
// error of the whole.
#pragma once

#include <vector>

#include "tools/auto_search/luma_blocks.h"

struct NarrowStripes {
    bool found = false;
    // Per column, ln of the narrow stripes' gain (the part that differs
    // from the 33 columns around it); 0 where the column could not be told
    // (too few usable cells, or a column unlike its neighbours by far more
    // than a stripe: a border, a dead column).
    std::vector<double> log_gain;
    double depth_percent = 0;        // the rms of log_gain, in percent
    double uncertainty_percent = 0;  // half the rms difference of the halves' patterns
};

// `frames`: the frames learnt from, each with its rows, of `width` columns.
NarrowStripes LearnNarrowStripes(const std::vector<const ReducedFrame*>& frames, int width);

// The part of a log pattern that differs from the mean of the 33 columns
// around each column (fewer at the edges): the narrow stripes.
std::vector<double> NarrowPart(const std::vector<double>& log_gain);
