/*
 * Defines the named clip scenarios the tests draw on, and renders a scenario into a clip. Each
 * scenario's recipe is built by chaining small helpers. Each helper takes a ClipRecipe by value,
 * sets a few fields and returns the copy, so in a chain like Quiet(WithBand(Dimmed(Pan(3, 120)),
 * …)) every helper adds to what the inner ones set. MakeScenarios builds the whole list;
 * ClipScenarios keeps one copy of it for the program's lifetime; FindClipScenario looks a scenario
 * up by name. MakeScenarioClip reads the scenario's scene and renders its recipe, optionally with
 * the stripes switched off.
 */
#include "tests/support/clip_scenarios.h"

namespace {
// A 480 × 320 crop of a photo panning `pan_x` pixels per frame.
ClipRecipe Pan(double pan_x, int frames) {
    // Starts from a default recipe, so every field other than the pan and frame count keeps its
    // default until a later helper sets it.
    ClipRecipe r;
    r.pan_x = pan_x;
    r.frames = frames;
    return r;
}

// The facade photo is bright: a fifth of it would clip under the stripes.
ClipRecipe Dimmed(ClipRecipe r) {
    // Overwrites any contrast set before it, so Dimmed wrapped around Moving would replace
    // Moving's 0.9 with 0.85.
    r.contrast = 0.85;
    return r;
}

ClipRecipe WithBand(ClipRecipe r, FlatBand band) {
    // Appends rather than replaces, so nesting WithBand twice gives two bands, as clipped-band
    // does with its white bar and its grey bar.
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
    // Only clears the flag. MakeScenarioClip can switch stripes off for a run but never back on,
    // so no-stripes stays unstriped whatever the caller asks.
    r.stripes = false;
    return r;
}

// Noise of this rms (8-bit levels) instead of the usual 1, each draw
// lasting `frames` frames and `lines` lines.
ClipRecipe Quiet(ClipRecipe r, double noise, int frames, int lines) {
    // All three noise settings are set together, so Quiet fully replaces the recipe's noise and
    // how long each draw is held.
    r.noise = noise;
    r.noise_hold = frames;
    r.noise_lines = lines;
    return r;
}

ClipRecipe WithFence(ClipRecipe r, Fence fence) {
    r.fences.push_back(fence);
    return r;
}

// A crop of the photo moving (pan_x, pan_y) pixels a frame, zooming in by
// `zoom` and turning by `turn` radians a frame, shaking by `shake` pixels.
ClipRecipe Moving(double pan_x, double pan_y, int frames, double zoom = 0, double turn = 0, double shake = 0) {
    // Builds on Pan and then sets the vertical pan, zoom, turn and shake. Because the defaulted
    // arguments are stored too, Moving(2, 0, 80) writes zoom, turn and shake as 0 rather than
    // leaving the recipe's own defaults.
    ClipRecipe r = Pan(pan_x, frames);
    r.pan_y = pan_y;
    r.zoom = zoom;
    r.turn = turn;
    r.shake = shake;
    r.contrast = 0.9;  // no sample clipped by the stripes
    // Every Moving and Footage scenario uses the sensor's stripe shape; the Pan-only scenarios
    // keep the recipe's default shape.
    r.shape = StripeShape::kSensor;
    return r;
}

// A piece of footage at its own size, its luma scaled by 0.9 (no sample
// clipped by the stripes), with a little noise of its own on top of the
// camera's, under the sensor's pattern.
ClipRecipe Footage(int width, int height, int frames) {
    ClipRecipe r;
    r.width = width;
    r.height = height;
    r.frames = frames;
    r.contrast = 0.9;
    r.noise = 0.5;
    r.shape = StripeShape::kSensor;
    return r;
}

Place Band(int first, int last) {
    // Sets only the bounds and the flat-band flag, leaving the avoid fields at their defaults.
    // Avoiding does the reverse.
    Place p;
    p.first_at_least = first;
    p.last_at_most = last;
    p.flat_band = true;
    return p;
}

Place Avoiding(int first, int last) {
    Place p;
    p.avoid_first = first;
    p.avoid_last = last;
    return p;
}

// The pans of many frames cover their photo's width exactly (4 × 160 = 640
// pixels), so that every column sees the same scene on average.
std::vector<ClipScenario> MakeScenarios() {
    const Place any;
    // Built by an immediately invoked lambda so that `bars` can be a const Place with just the two
    // bounds set. With 40-line bars on the 320-line crop, 40..279 are exactly the lines between
    // the bars.
    const Place bars = [] {
        Place p;
        p.first_at_least = 40;
        p.last_at_most = 279;
        return p;
    }();
    // Each entry is, in order: name, scene file, recipe, a four-number group, verdict, place and
    // description. Every use of Pan(3, …) on the facade is wrapped in Dimmed, following the note
    // on Dimmed above.
    return {
        {"band-under-pan", "building.pgm", WithBand(Dimmed(Pan(3, 40)), {250, 289, 120, 120}), {256, 283, 5, 0},
         Verdict::kRange, Band(250, 289), "a grey bar (lines 250-289) under a panning facade"},
        {"quiet-band", "building.pgm", Quiet(WithBand(Dimmed(Pan(3, 120)), {250, 289, 120, 120}), 0.3, 20, 16),
         {256, 283, 16, 0}, Verdict::kWhole, Band(250, 289),
         "band-under-pan over 120 frames under faint codec-like noise (20 frames × 16 lines a draw)"},
        {"sky-gradient", "home.pgm", WithBand(Pan(2, 40), {0, 99, 200, 150}), {8, 91, 5, 0}, Verdict::kRange,
         Band(0, 99), "a sky-like band (lines 0-99, 200 down to 150) above a panning building"},
        {"pan-no-band", "aero1.pgm", Pan(4, 160), {16, 303, 160, 0}, Verdict::kWhole, any,
         "an aerial view panning 4 pixels a frame, no flat band"},
        {"letterbox", "aero1.pgm", Letterboxed(Pan(4, 160), 40, 0), {48, 271, 160, 0}, Verdict::kWhole, bars,
         "the aerial pan between black bars (40 lines each)"},
        {"band-10bit", "building.pgm", WithBits(WithBand(Dimmed(Pan(3, 40)), {250, 289, 120, 120}), 10),
         {256, 283, 5, 0}, Verdict::kWhole, Band(250, 289), "band-under-pan at 10 bits"},
        {"fence", "building.pgm", WithFence(Dimmed(Pan(4, 160)), {120, 199, 12, 4, 40}), {210, 303, 160, 0},
         Verdict::kWhole, Avoiding(120, 199), "a static fence (lines 120-199) in front of a panning facade"},
        {"tilt", "aero1.pgm", Tilt(Pan(0, 80), 2), {16, 303, 80, 0}, Verdict::kBetter, any,
         "the aerial view moving up 2 pixels a frame: no sideways motion to learn from"},
        {"tilt-facade", "building.pgm", Tilt(Dimmed(Pan(0, 60)), 1.5), {16, 303, 60, 0}, Verdict::kRefused, any,
         "the facade moving up 1.5 pixels a frame: its slanting lines seem to move sideways"},
        {"subpixel-pan", "aero1.pgm", Pan(2.5, 256), {16, 303, 256, 0}, Verdict::kWhole, any,
         "the aerial view panning 2.5 pixels a frame, no flat band"},
        {"clipped-band", "building.pgm",
         WithBand(WithBand(Dimmed(Pan(3, 40)), {16, 63, 250, 250}), {250, 289, 120, 120}), {256, 283, 5, 0},
         Verdict::kWhole, Band(250, 289), "a white bar that the stripes clip (lines 16-63) above the facade and a grey bar"},
        {"no-stripes", "aero1.pgm", Unstriped(Pan(4, 160)), {16, 303, 160, 0}, Verdict::kRefused, any,
         "the aerial pan without stripes: nothing to correct"},
        {"static", "aero1.pgm", Pan(0, 30), {16, 303, 30, 0}, Verdict::kBetter, any, "the aerial view, still"},
        {"short-pan", "aero1.pgm", Pan(1, 12), {16, 303, 12, 0}, Verdict::kWhole, any,
         "the aerial view panning 12 pixels in all"},

        // Ordinary motion of real photographs, no flat band, under the sensor's pattern.
        {"pan2", "aero1.pgm", Moving(2, 0, 80), {16, 303, 80, 0}, Verdict::kWhole, any,
         "the aerial view panning 2 pixels a frame"},
        {"pan6", "home.pgm", Moving(6, 0, 64), {16, 303, 64, 0}, Verdict::kWhole, any,
         "the building and its sky panning 6 pixels a frame"},
        {"pan15", "building.pgm", Moving(15, 0, 60), {16, 303, 60, 0}, Verdict::kWhole, any,
         "the facade panning 15 pixels a frame"},
        {"wrap", "building.pgm", Moving(14.6, 0, 96), {16, 303, 96, 0}, Verdict::kWhole, any,
         "the facade repeating past its edge, sliding 14.6 pixels a frame"},
        {"pan40", "aero1.pgm", Moving(40, 0, 60), {16, 303, 60, 0}, Verdict::kMost, any,
         "the aerial view panning 40 pixels a frame"},
        {"drift", "aero1.pgm", Moving(0.3, 0, 96), {16, 303, 96, 0}, Verdict::kWhole, any,
         "the aerial view drifting 0.3 pixels a frame"},
        {"diagonal", "home.pgm", Moving(3, 2, 64), {16, 303, 64, 0}, Verdict::kWhole, any,
         "the building moving 3 pixels sideways and 2 down a frame"},
        {"handheld", "aero1.pgm", Moving(0, 0, 64, 0, 0, 2), {16, 303, 64, 0}, Verdict::kMost, any,
         "the aerial view shaking by 2 pixels each way, as in a hand-held camera"},
        {"handheld-pan", "building.pgm", Moving(2, 0.5, 64, 0, 0, 1.5), {16, 303, 64, 0}, Verdict::kFine, any,
         "the facade panning 2 pixels a frame, shaking by 1.5 pixels"},
        {"zoom", "aero1.pgm", Moving(1, 0, 64, 0.003), {16, 303, 64, 0}, Verdict::kFine, any,
         "the aerial view zooming in by 0.3 % a frame and panning 1 pixel"},
        {"turn", "home.pgm", Moving(2, 0, 64, 0, 0.002), {16, 303, 64, 0}, Verdict::kFine, any,
         "the building turning by 0.11 degrees a frame and panning 2 pixels"},
        {"turn-pan", "aero1.pgm", Moving(2, 0, 64, 0, 0.002), {16, 303, 64, 0}, Verdict::kWhole, any,
         "the aerial view turning by 0.11 degrees a frame and panning 2 pixels"},
        {"drift-down", "home.pgm", Moving(2, 1, 64), {16, 303, 64, 0}, Verdict::kWhole, any,
         "the building panning 2 pixels sideways and drifting 1 down a frame"},
        {"still-band", "aero1.pgm", WithBand(Moving(0, 0, 30), {200, 239, 120, 120}), {204, 235, 5, 0},
         Verdict::kFine, Band(200, 239), "the aerial view, still, above a grey bar (lines 200-239)"},
        {"still-sensor", "building.pgm", Moving(0, 0, 30), {16, 303, 30, 0}, Verdict::kRefused, any,
         "the facade, still: its windows stand in columns the whole height"},

        // Real camera footage under the sensor's pattern.
        {"target", "target.mkv", Footage(384, 288, 64), {16, 271, 64, 0}, Verdict::kFine, any,
         "a fixed camera, a target moved by hand before a cluttered background"},
        {"table", "table.mkv", Footage(640, 480, 64), {16, 463, 64, 0}, Verdict::kFine, any,
         "a fixed camera over a table, a tube, a cube, a hand"},
        {"artwork", "artwork.mkv", Footage(384, 288, 64), {16, 271, 64, 0}, Verdict::kFine, any,
         "a camera drifting slowly over dark, dense artwork"},
        {"walkers", "walkers.mkv", Footage(512, 384, 48), {16, 367, 48, 0}, Verdict::kFine, any,
         "a fixed camera, people walking, a lamp post"},
    };
}
}  // namespace

const std::vector<ClipScenario>& ClipScenarios() {
    // Built on the first call only; a function-local static is initialised once, also under
    // concurrent first calls. The returned reference and any pointer taken from it stay valid
    // until the program ends.
    static const std::vector<ClipScenario> scenarios = MakeScenarios();
    return scenarios;
}

const ClipScenario* FindClipScenario(const std::string& name) {
    // Linear search that returns the first scenario whose name matches exactly, or nullptr when
    // none does. It compares names case-sensitively with no trimming.
    for (const ClipScenario& s : ClipScenarios())
        if (s.name == name) return &s;
    return nullptr;
}

std::string MakeScenarioClip(const ClipScenario& s, bool stripes, Clip& clip) {
    // The scene is loaded into a local vector, so nothing read from the file outlives this call
    // except what MakeStripedClip puts into `clip`.
    std::vector<GreyPhoto> scene;
    const std::string problem = ReadScene(s.scene, scene);
    // On a read failure this returns ReadScene's message and leaves `clip` exactly as the caller
    // passed it.
    if (!problem.empty()) return problem;
    // Works on a copy, so switching the stripes off here never changes the shared scenario held by
    // ClipScenarios.
    ClipRecipe recipe = s.recipe;
    // Combines the two flags with a logical AND: `stripes` false forces the clip unstriped, while
    // true keeps the recipe's own setting. For example, no-stripes with stripes = true still gives
    // false && true = false.
    recipe.stripes = recipe.stripes && stripes;
    clip = MakeStripedClip(scene, recipe);
    // An empty string means success, with `clip` replaced by the rendered clip.
    return "";
}
