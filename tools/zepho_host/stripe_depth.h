// How deep the stripes are in a range of lines and frames, for the host's
// check that a search made nothing worse (--search auto): the column means
// of the range, from the clip's own luma planes (as read, and as written
// after the correction), and their unevenness. Portable, so that it is
// tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/auto_search/auto_search.h"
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

// The refusal of a correction that leaves lines first..last of frames
// start .. start + frames − 1 more uneven than they were (`after` above
// `before`, in percent; `leaves`: "would leave" before the frames go
// through the filter, "left" after), or "" when it made nothing worse.
std::string HarmRefusal(double before, double after, int first, int last, int start, int frames, const char* leaves);

// What the filter's gains leave of the stripe pattern that the analysis
// learnt from motion (AutoChoice::pattern, p), in the whole clip rather than
// in the searched lines alone, which the search evens out whatever it
// chose. Corrected, column x of the clip is its clean self times p(x) ×
// g(x) ÷ 16384, so r(x) = g(x) ÷ 16384 × p(x), scaled to a mean of 1 over
// columns 0..columns − 1, is the column pattern it keeps: its rms deviation
// from 1 is what the correction leaves; p's own, the depth it started from.
// A column the estimation left at 1.0 (too dark, or its quotient above the
// limit) keeps its stripe: r = p there. The gains are judged at full
// strength: a partial strength only blends the clip between its input and
// that, and leaves no more than the larger of the two. A gain below 0 counts
// as 0; gains that leave no brightness at all leave 100 %.
struct PatternLeft {
    double left_percent = 0;   // rms of r − 1, in percent
    double depth_percent = 0;  // rms of p ÷ its mean − 1, in percent
};
// Over the first `columns` columns (those the search measured), cut to the
// pattern's; both 0 where there is no pattern.
PatternLeft PatternLeftByGains(const std::vector<double>& pattern, const std::int16_t* gains, int columns);

// The refusal of gains measured over lines first..last of `frames` frames
// from frame `start` that leave more than kMaxResidualShare of the
// depth, or "" when they do not.
std::string PatternHarmRefusal(const PatternLeft& left, int first, int last, int start, int frames);

// Where the gains came from and how sure the analysis is, in words:
// "auto: the filter's search over lines 250-289, 5 frames from frame 0
// (flat band: ...); stripes 3.10 % deep, learnt to within 0.05 %, 0.12 %
// expected to remain", or "auto: the stripes learnt from the motion of the
// picture, put into the gain block; stripes ...".
std::string DescribeAutoChoice(const AutoChoice& choice);

// The same as keys and values for scripts: "source=search depth=3.100
// uncertainty=0.050 expected=0.120 first=250 last=289 frames=5 start=0"
// (the range only with source=search; the other sources are motion and
// picture).
std::string AutoChoiceKeys(const AutoChoice& choice);

// The keys of a search by hand: "source=search first=250 last=289 frames=5
// start=0" (the range as the dialog confirmed it).
std::string SearchKeys(int first, int last, int frames, int start);
const char* SourceKey(GainSource source);
