// The test clips of the automatic choice, by name: each a recipe over one of
// the photos of tests/fixtures/photos or the camera footage of
// tests/fixtures/footage, with a range picked by hand (the best one found by
// trying) and what the analysis must make of it. Shared by the native
// tests, the figures table and the tool that writes the clips as YUV4MPEG2
// for the host's tests.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "tests/support/striped_clip.h"

struct HandRange {
    int first = 0;
    int last = 0;
    int frames = 1;
    int start = 0;
};

// What the analysis must make of the striped clip. Every correction must
// leave less column pattern than the input had, at a higher luma PSNR;
// beyond that:
enum class Verdict {
    // The plug-in's search over a range it chose: at most 1.25 times the
    // residual of the range picked by hand, or 0.35 %.
    kRange,
    // Gains at most 0.35 % from the clean clip (or 1.25 times the floor,
    // where that is higher), at a luma PSNR at least 3 dB above the input's.
    kWhole,
    // At most a sixth of the input's pattern left, at a luma PSNR at least
    // 3 dB above the input's: the pattern learnt from motion that the tiles
    // follow less well than a steady pan (a shaking camera, a very fast pan).
    kMost,
    // At least 65 % of the fine stripes that the floor removes removed.
    kFine,
    // Only what every correction must: less pattern, fine stripes
    // included, at a higher PSNR (or a refusal).
    kBetter,
    // A refusal: nothing in the clip tells the stripes from the picture.
    kRefused,
};

// Where a chosen range may lie (lines, inclusive); a range must keep off
// lines avoid_first..avoid_last.
struct Place {
    int first_at_least = 8;
    int last_at_most = INT_MAX;
    int avoid_first = -1, avoid_last = -1;
    int min_frames = 1;
    bool flat_band = false;  // chosen as a flat band, not as many frames
};

struct ClipScenario {
    std::string name;
    std::string scene;  // a photo ("aero1.pgm") or footage ("walkers.mkv")
    ClipRecipe recipe;
    HandRange hand;  // a good range found by hand
    Verdict verdict;
    Place place;
    std::string summary;  // what the clip shows, in a few words
};

// Every scenario, in a fixed order.
const std::vector<ClipScenario>& ClipScenarios();

// The scenario of that name, or null.
const ClipScenario* FindClipScenario(const std::string& name);

// The scenario's clip with its stripes, or without (the same noise): the
// reference a correction is measured against. "" on success, else the
// problem (a scene that cannot be read).
std::string MakeScenarioClip(const ClipScenario& s, bool stripes, Clip& clip);
