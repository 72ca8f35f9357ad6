// The filter's own search as the analysis judges it: the best range of
// lines and frames, predicted against the pattern learnt from motion
// (range_score.h), whether its lines are flat in the picture itself, and
// the range as the choice the host types into the dialog.
#pragma once

#include <vector>

#include "tools/auto_search/auto_search.h"
#include "tools/auto_search/range_score.h"
#include "tools/auto_search/stripe_pattern.h"

// The clip as the analysis saw it.
struct ClipLook {
    const std::vector<ReducedFrame>* frames = nullptr;  // in the clip's order
    int width = 0, height = 0, bits = 8;
    int available = 0;  // frames that can be searched
};

struct SearchRange {
    RangeScore score;  // found = false where no range can be measured
    // Its lines' rows differ from one another by noise alone, in the
    // frames learnt from: flat in the picture, not only once divided by
    // the learnt pattern.
    bool flat_in_picture = false;
};

// The best range of lines over the first 1, 4 or 16 frames.
SearchRange BestSearchRange(const ClipLook& clip, const StripePattern& pattern);

// The range as a choice (source kSearch): its lines trimmed of what is too
// dark or clipped to measure and, on a flat band, kept off its edges; why.
AutoChoice SearchChoice(const ClipLook& clip, const StripePattern& pattern, const RangeScore& range);
