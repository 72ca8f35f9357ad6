// The host's own choice of the search range (`zepho-host --search auto`):
// which lines, how many frames and from which frame the filter's search
// should measure, judged from the clip before the search button is pressed,
// or a refusal where no range can tell the stripes from the picture.
// Portable: no Windows types, so that it is tested natively on synthetic
// and photographic frames.
//
// The host drives it in three steps:
//   AutoSearch a;
//   a.Begin(width, height, bits, frames_available);
//   for every frame i < frames_available with a.Wants(i): a.Add(i, luma of frame i)
//   AutoChoice c = a.Choose();
// Frames are offered in increasing order, each at most once; a frame the
// analysis does not want is never read for it.
#pragma once

#include <cstdint>
#include <string>

// A clip's luma plane as YUV4MPEG2 stores it: `height` rows of `width`
// samples, one byte each at 8 bits, two little-endian bytes above 8 bits.
struct LumaPlane {
    const std::uint8_t* samples = nullptr;
    int width = 0;
    int height = 0;
    int bits = 8;  // 8 to 16
};

enum class AutoReason {
    kFlatBand,    // lines whose picture is the same across the width, over a few frames
    kManyFrames,  // moving, varied picture averaged over many frames
};

struct AutoChoice {
    bool found = false;
    // When !found: one sentence saying why no range can be trusted and what
    // to do instead (a range over a flat region with --search, or a longer
    // or moving clip).
    std::string refusal;

    // When found: the search to make, in the dialog's terms.
    int first = 0, last = 0;  // lines, inclusive
    int frames = 0;           // consecutive frames, from `start`
    int start = 0;            // the frame at which the button is pressed
    AutoReason reason = AutoReason::kFlatBand;

    // How sure the analysis is. The analysis learns the stripe pattern from
    // motion (a band's scene moves while the stripes stay put) and predicts
    // what the search over each candidate range would leave; all three
    // figures are rms deviations over the columns, in percent of the mean.
    //  - stripe_depth_percent: the stripes it sees, the learnt column gains
    //    scaled to a mean of 1 (about what the clip's columns deviate by).
    //  - expected_residual_percent: the column pattern that the chosen range's
    //    search is predicted to leave in the whole clip, measured as the
    //    corrected clip's column sums over its clean column sums (the scene's
    //    unevenness over the range, and the estimation's integer rounding,
    //    over the learnt pattern). Choose() refuses where it exceeds half the
    //    depth. Near the chosen range, the prediction comes within a few
    //    tenths of a percent of the real result; it tends to be high, as the
    //    error of the learnt pattern adds to it.
    //  - pattern_uncertainty_percent: half the rms difference between the
    //    patterns learnt from two disjoint halves of the frame pairs, the
    //    likely error of the pattern itself.
    // They are filled in a refusal too, where the pattern could be learnt.
    // In words: "the stripes are D % deep, learnt to within U %; this range
    // should leave R %".
    double stripe_depth_percent = 0;
    double expected_residual_percent = 0;
    double pattern_uncertainty_percent = 0;
    // One phrase for the summary, e.g. "flat band: lines 420-455 are the same
    // across the width".
    std::string why;
};

class AutoSearch {
public:
    AutoSearch();
    ~AutoSearch();
    AutoSearch(const AutoSearch&) = delete;
    AutoSearch& operator=(const AutoSearch&) = delete;

    // A clip of width × height (width at most 4096) at `bits` bits, of which
    // frames 0 .. frames_available - 1 can be searched.
    void Begin(int width, int height, int bits, int frames_available);
    bool Wants(int frame) const;
    void Add(int frame, const LumaPlane& luma);
    AutoChoice Choose();

private:
    struct State;
    State* state_ = nullptr;
};
