// The host's own choice of how to measure the stripes (`zepho-host
// --search auto`), judged from the clip before any frame goes through the
// filter: the lines, frames and start of a search by the filter's own
// button, or gains learnt from the clip itself for the filter's gain block,
// or a refusal where nothing in the clip tells the stripes from the
// picture. Portable: no Windows types, so that it is tested natively on
// synthetic frames, photographs and camera footage.
//
// The host drives it in three steps:
//   AutoSearch a;
//   a.Begin(width, height, bits, frames_available);
//   for every frame i < frames_available with a.Wants(i): a.Add(i, luma of frame i)
//   AutoChoice c = a.Choose();
// Frames are offered in increasing order, each at most once; a frame the
// analysis does not want is never read for it. It wants the first 16
// frames and runs of 4 consecutive frames spread evenly to the last one
// (at most 96 frames, and within 64 MiB of reductions: 263 KB a frame at
// 1080p, and 1 MB more for each of the at most 32 frames it learns from).
// Each is reduced in one pass at about the speed of reading it (column sums
// of 16-line blocks and of 4-line rows, line means); Choose() then works
// on the reductions only. A host reading from a pipe can pass as
// frames_available no more frames than it can hold.
//
// Three sources of knowledge, each with a confidence figure from
// independent halves of the evidence:
//  - motion (stripe_pattern.h): the stripes stay put in the frame while the
//    scene moves, in any direction; this teaches the whole pattern;
//  - the picture (narrow_stripes.h): a column and its close neighbours see
//    nearly the same values over many lines and frames; this teaches the
//    narrow stripes only;
//  - a flat band: lines whose picture is the same across the width, where
//    the filter's own search measures the stripes (range_score.h), judged
//    against the pattern learnt from motion.
// Of the sources that are sure, the one predicted to leave the least is
// chosen. It refuses (found = false) with fewer than two frames, a frame
// of fewer than three blocks, stripes less than 0.2 % deep (nothing to
// correct), stripes deeper than cameras leave (a pattern of the scene), or
// where no source is sure enough to make the clip better.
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

// Where the gains come from.
enum class GainSource {
    kSearch,  // the filter's own search over the chosen lines and frames
    kMotion,  // the pattern learnt from motion, put into the gain block
    kPicture, // the narrow stripes learnt from the picture, put into the gain block
};

// Its name, as the host's result line and the figures' tables give it.
constexpr const char* GainSourceName(GainSource source) {
    switch (source) {
        case GainSource::kSearch: return "search";
        case GainSource::kMotion: return "motion";
        case GainSource::kPicture: return "picture";
    }
    return "?";
}

enum class AutoReason {
    kFlatBand,    // lines whose picture is the same across the width, over a few frames
    kManyFrames,  // moving, varied picture averaged over many frames
};

struct AutoChoice {
    bool found = false;
    // When !found: one sentence saying why and what to do instead.
    std::string refusal;

    GainSource source = GainSource::kSearch;
    // With kSearch: the search to make, in the dialog's terms.
    int first = 0, last = 0;  // lines, inclusive
    int frames = 0;           // consecutive frames, from `start`
    int start = 0;            // the frame at which the button is pressed
    AutoReason reason = AutoReason::kFlatBand;
    // With kMotion and kPicture: the gain block's first `width` gains
    // (16384 = 1.0), the inverse of the learnt pattern.
    std::vector<std::int16_t> gains;

    // How sure the analysis is; rms deviations over the columns, in percent
    // of the mean.
    //  - stripe_depth_percent: the stripes it sees (the learnt column gains
    //    scaled to a mean of 1; with kPicture, their narrow part).
    //  - pattern_uncertainty_percent: the learnt pattern's likely error,
    //    half the rms difference of the patterns learnt from two disjoint
    //    halves of the evidence.
    //  - expected_residual_percent: the column pattern the correction is
    //    predicted to leave in the whole clip: the chosen range's scene
    //    unevenness and the estimation's rounding (kSearch, judged against
    //    the pattern learnt from motion), or the learnt pattern's own
    //    error (kMotion, kPicture; with kPicture the wide stripes that it
    //    leaves alone are not counted).
    // They are filled in a refusal too, as far as the analysis got.
    double stripe_depth_percent = 0;
    double expected_residual_percent = 0;
    double pattern_uncertainty_percent = 0;
    // The stripe pattern learnt, the relative gain of each column scaled to
    // a mean of 1: column x of the striped clip is about its clean self
    // times pattern[x]. From motion where motion taught it (the host judges
    // the gains a search wrote against it), else the narrow stripes from
    // the picture; empty where neither was learnt.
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

    struct State;  // what it has seen of the clip

private:
    State* state_ = nullptr;
};

// A correction that leaves more than this share of the stripes' depth is
// not clearly better than none: the analysis refuses a choice predicted to
// leave as much, and the host refuses gains that leave as much of the
// pattern learnt.
inline constexpr double kMaxResidualShare = 0.5;

// What to do where --search auto refuses: the one sentence every refusal
// of the analysis and of the host's guards ends with.
inline constexpr char kAutoSearchAdvice[] =
    "give a range over a flat region with --search FIRST,LAST,FRAMES, or search a longer clip of moving picture";

// The gain block's entries for a learnt pattern (a gain per column, mean
// about 1): 16384 × its mean ÷ the column's gain, rounded, within the
// estimation's limits.
std::vector<std::int16_t> GainsUndoing(const std::vector<double>& pattern);
