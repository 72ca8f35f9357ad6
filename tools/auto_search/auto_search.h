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

    // How sure the analysis is, in percent of the column mean: the depth
    // (rms) of the stripes it sees, and the residual unevenness it expects
    // the search over the chosen range to leave.
    double stripe_depth_percent = 0;
    double expected_residual_percent = 0;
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
