// How deep the stripes are in a range of lines and frames, for the host's
// check that a search made nothing worse (--search auto): the column means
// of the range, from the clip's own luma planes (as read, and as written
// after the correction), and their unevenness. Portable, so that it is
// tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zepho_host/search_report.h"

// Exact sums of the luma of lines first..last (inclusive, cut to the frame)
// per column, over the frames added.
class ColumnSums {
public:
    void Arm(int first, int last, int width, int height, int bits);
    // One luma plane as the clip stores it (one byte per sample at 8 bits,
    // two little-endian bytes above), `width` samples per line.
    void AddPlane(const std::uint8_t* luma);
    int Frames() const { return frames_; }
    // Column x's mean over the lines and frames added.
    double Mean(int x) const;
    int Columns() const { return int(sums_.size()); }
    int Bits() const { return bits_; }

private:
    int first_ = 0, lines_ = 0, width_ = 0, bits_ = 8, frames_ = 0;
    std::vector<std::int64_t> sums_;
    std::vector<std::uint32_t> frame_sums_;  // one frame's, added to sums_ after it
};

// The stripe depth of column means: the rms over the columns of
// (mean / the mean of all columns − 1), in percent, leaving out columns too
// dark to measure (below 16 in the host's 12-bit units, as the filter's
// estimation leaves them). 0 when no column is measurable.
double StripeDepthPercent(const std::vector<double>& column_means, int bits);
double StripeDepthPercent(const ColumnSums& sums);

// The depth the filter's gains will leave in a searched range, predicted
// before any frame passes through it: every column average the host measured
// of the search, times the column's gain blended at `strength` (0..256).
std::vector<double> CorrectedMeans(const ColumnMeasure& measure, const std::int16_t* gains, int strength);
std::vector<double> Means(const ColumnMeasure& measure);

// The rms deviation from 1, in percent, of v scaled to a mean of 1; 100
// when its mean is not above 0.
double RmsOfScaledPercent(const std::vector<double>& v);
