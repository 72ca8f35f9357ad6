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
// analysis does not want is never read for it. It wants the first 16
// frames and up to 80 more spread evenly to the last one (at most 96, and
// no more than 64 MiB of reductions: 386 KB a frame at 1080p). Each is
// reduced in one pass at about the speed of reading it (column sums of
// 16-line blocks, line means); Choose() then works on the reductions only
// (about 110 ms of one core for a 1080p clip). A host reading from a pipe
// can pass as frames_available no more frames than it can hold.
//
// What it chooses: the motion of the scene between frames (sideways shifts
// of bands of lines, found to a fraction of a pixel) teaches it the stripe
// pattern; every run of 16-line blocks away from the frame's edges, over
// the first 1, 4 or 16 frames or the first quarter, half or all of the
// clip (at most 512 frames), is then judged by the pattern its search
// would leave, and the best is chosen (a few frames where they do nearly as
// well as many; of ranges predicted within 10 % of the best, the longest).
// Lines too dark to measure (a mean below 8-bit 16, a column below 8-bit
// 8) or clipped (more than 10 % of samples at 8-bit 254 or above) are never
// chosen, and are trimmed off the range's ends line by line. The search is
// always pressed at frame 0 (start = 0).
//
// It refuses (found = false) with fewer than two frames, a frame of fewer
// than three blocks, no sideways motion it can trust (a still scene, a
// tilt: fewer than 12 pairs of band profiles whose shift explains their
// change), stripes less than 0.2 % deep (nothing to correct), patterns
// from two halves of the pairs that differ by more than a tenth of the
// depth, or a best range predicted to leave more than half the depth (a
// pan too short to average out).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    //    corrected clip's column sums over its clean column sums: the range's
    //    column means over the learnt pattern (the scene's own unevenness
    //    there), with the estimation's integer rounding and the range's
    //    clipped share. Choose() refuses where it exceeds half the depth. It
    //    tends to be high: the learnt pattern's error adds to it, and a range
    //    of more frames than were looked at is judged by those looked at
    //    (fewer frames, less averaged). It leaves out what no gains can
    //    repair: white samples that the stripes clipped outside the range.
    //  - pattern_uncertainty_percent: half the rms difference between the
    //    patterns learnt from two disjoint halves of the frame pairs, the
    //    likely error of the pattern itself.
    // They are filled in a refusal too, where the pattern could be learnt.
    // In words: "the stripes are D % deep, learnt to within U %; this range
    // should leave R %".
    double stripe_depth_percent = 0;
    double expected_residual_percent = 0;
    double pattern_uncertainty_percent = 0;
    // The stripe pattern learnt from motion: the relative gain of each
    // column of the clip (the stripes' brightness there over their mean),
    // scaled to a mean of 1; column x of the striped clip is about its clean
    // self times pattern[x]. A column that the motion never showed (too dark
    // or clipped in every frame looked at) holds about 1. Empty when no
    // pattern was learnt (no motion to learn from); filled in a refusal too
    // where it was. The host judges the gains the search wrote against it.
    std::vector<double> pattern;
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
