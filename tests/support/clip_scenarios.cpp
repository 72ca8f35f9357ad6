#include "tests/support/clip_scenarios.h"

namespace {
// A 480 × 320 crop of a photo panning `pan_x` pixels per frame.
ClipRecipe Pan(double pan_x, int frames) {
    ClipRecipe r;
    r.pan_x = pan_x;
    r.frames = frames;
    return r;
}

// The facade photo is bright: a fifth of it would clip under the stripes.
ClipRecipe Dimmed(ClipRecipe r) {
    r.contrast = 0.85;
    return r;
}

ClipRecipe WithBand(ClipRecipe r, FlatBand band) {
    r.bands.push_back(band);
    return r;
}

ClipRecipe WithBits(ClipRecipe r, int bits) {
    r.bits = bits;
    return r;
}

ClipRecipe Letterboxed(ClipRecipe r, int lines, double level) {
    r.black_top = r.black_bottom = lines;
    r.black_level = level;
    return r;
}

ClipRecipe Tilt(ClipRecipe r, double pan_y) {
    r.pan_y = pan_y;
    return r;
}

ClipRecipe Unstriped(ClipRecipe r) {
    r.stripes = false;
    return r;
}

// Noise of this rms (8-bit levels) instead of the usual 1, each draw
// lasting `frames` frames and `lines` lines.
ClipRecipe Quiet(ClipRecipe r, double noise, int frames, int lines) {
    r.noise = noise;
    r.noise_hold = frames;
    r.noise_lines = lines;
    return r;
}

ClipRecipe WithFence(ClipRecipe r, Fence fence) {
    r.fences.push_back(fence);
    return r;
}

// The pans of many frames cover their photo's width exactly (4 × 160 = 640
// pixels), so that every column sees the same scene on average.
std::vector<ClipScenario> MakeScenarios() {
    return {
        {"band-under-pan", "building.pgm", WithBand(Dimmed(Pan(3, 40)), {250, 289, 120, 120}), {256, 283, 5, 0}, false,
         "a grey bar (lines 250-289) under a panning facade"},
        {"quiet-band", "building.pgm", Quiet(WithBand(Dimmed(Pan(3, 120)), {250, 289, 120, 120}), 0.3, 20, 16),
         {256, 283, 16, 0}, false,
         "band-under-pan over 120 frames under faint codec-like noise (20 frames × 16 lines a draw)"},
        {"sky-gradient", "home.pgm", WithBand(Pan(2, 40), {0, 99, 200, 150}), {8, 91, 5, 0}, false,
         "a sky-like band (lines 0-99, 200 down to 150) above a panning building"},
        {"pan-no-band", "aero1.pgm", Pan(4, 160), {16, 303, 160, 0}, false,
         "an aerial view panning 4 pixels a frame, no flat band"},
        {"letterbox", "aero1.pgm", Letterboxed(Pan(4, 160), 40, 0), {48, 271, 160, 0}, false,
         "the aerial pan between black bars (40 lines each)"},
        {"band-10bit", "building.pgm", WithBits(WithBand(Dimmed(Pan(3, 40)), {250, 289, 120, 120}), 10),
         {256, 283, 5, 0}, false, "band-under-pan at 10 bits"},
        {"fence", "building.pgm", WithFence(Dimmed(Pan(4, 160)), {120, 199, 12, 4, 40}), {210, 303, 160, 0}, false,
         "a static fence (lines 120-199) in front of a panning facade"},
        {"tilt", "aero1.pgm", Tilt(Pan(0, 80), 2), {16, 303, 80, 0}, true,
         "the aerial view moving up 2 pixels a frame: no sideways motion to learn from"},
        {"tilt-facade", "building.pgm", Tilt(Dimmed(Pan(0, 60)), 1.5), {16, 303, 60, 0}, true,
         "the facade moving up 1.5 pixels a frame: its slanting lines seem to move sideways"},
        {"subpixel-pan", "aero1.pgm", Pan(2.5, 256), {16, 303, 256, 0}, false,
         "the aerial view panning 2.5 pixels a frame, no flat band"},
        {"clipped-band", "building.pgm",
         WithBand(WithBand(Dimmed(Pan(3, 40)), {16, 63, 250, 250}), {250, 289, 120, 120}), {256, 283, 5, 0}, false,
         "a white bar that the stripes clip (lines 16-63) above the facade and a grey bar"},
        {"no-stripes", "aero1.pgm", Unstriped(Pan(4, 160)), {16, 303, 160, 0}, true,
         "the aerial pan without stripes: nothing to correct"},
        {"static", "aero1.pgm", Pan(0, 30), {16, 303, 30, 0}, true, "the aerial view, still"},
        {"short-pan", "aero1.pgm", Pan(1, 12), {16, 303, 12, 0}, true, "the aerial view panning 12 pixels in all"},
    };
}
}  // namespace

const std::vector<ClipScenario>& ClipScenarios() {
    static const std::vector<ClipScenario> scenarios = MakeScenarios();
    return scenarios;
}

const ClipScenario* FindClipScenario(const std::string& name) {
    for (const ClipScenario& s : ClipScenarios())
        if (s.name == name) return &s;
    return nullptr;
}
