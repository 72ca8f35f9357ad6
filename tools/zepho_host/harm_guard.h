// The host's guards against a --search auto correction that would harm:
// what the filter's gains leave of the pattern the analysis learnt, and the
// refusals of gains that leave too much, or of a range they leave more
// uneven than it was. Portable, so that it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
