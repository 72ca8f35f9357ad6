// Test clips with a known column pattern, built in memory from a photograph
// or from camera footage: a still or moving crop of the photo (panning in
// any direction, zooming, turning, shaking as a hand-held camera does) or
// the footage's own frames, optional flat bands (a grey letterbox bar, a
// sky-like band with a vertical gradient), black letterbox bars, a static
// fence in front of the scene, noise, and the column pattern multiplied
// into the luma. The same recipe with `stripes = false` gives the
// clean clip with the very same noise, the reference a correction is
// measured against. Portable (no Windows types); a clip can be written as
// YUV4MPEG2 4:2:0, 8 to 16 bits, with neutral chroma.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit grey picture, rows top to bottom.
struct GreyPhoto {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a binary PGM (P5, maxval 255). "" on success, else the problem.
std::string ReadPgm(const std::string& path, GreyPhoto& photo);

// The path of a photo of tests/fixtures/photos, e.g. PhotoPath("home.pgm").
std::string PhotoPath(const std::string& name);

// Every frame of a clip of tests/fixtures/footage (e.g. "walkers.mkv"), its
// luma decoded by FFmpeg (on Windows, read from what
// tests/support/decode_footage.sh decoded beforehand). "" on success, else
// the problem.
std::string ReadFootage(const std::string& name, std::vector<GreyPhoto>& frames);

// The scene of a test clip: a photo ("aero1.pgm") or a piece of footage
// ("walkers.mkv"), by the file's extension.
std::string ReadScene(const std::string& name, std::vector<GreyPhoto>& scene);

// Lines first..last (inclusive) replaced by a smooth grey: `top` on the first
// line to `bottom` on the last, linearly (8-bit levels; equal for a flat bar).
struct FlatBand {
    int first = 0;
    int last = -1;
    double top = 128;
    double bottom = 128;
};

// A static fence in front of lines first..last: every `period` columns, a
// bar `bar` columns wide at 8-bit level `level` (it does not move with the
// scene, like a fence seen from a panning camera's mount, or burnt-in text).
struct Fence {
    int first = 0;
    int last = -1;
    int period = 12;
    int bar = 4;
    double level = 40;
};

// The column patterns laid over the clips.
enum class StripeShape {
    // 1 + 0.06 sin(0.7 x) + 0.04 cos(0.13 x): 5.1 % rms, a narrow wave of
    // 9 columns and a wider one of 48.
    kWaves,
    // A sensor's: every column's own gain (gaussian, 3.1 % rms) over a
    // ripple of 3 periods across the width (1.8 % rms), 3.6 % in all; the
    // same columns for every clip of a width.
    kSensor,
};

struct ClipRecipe {
    int width = 480;
    int height = 320;
    int frames = 30;
    int bits = 8;  // 8 to 16
    // The crop's top-left corner moves by (pan_x, pan_y) photo pixels per
    // frame, from (x0, y0); the photo repeats past its edges (wraps around).
    double pan_x = 0;
    double pan_y = 0;
    double x0 = 0;
    double y0 = 0;
    double scale = 1;     // photo pixels per clip pixel
    // Each frame zooms in by this share (photo pixels per clip pixel shrink
    // by 1 − zoom a frame) and turns by `turn` radians, about the crop's
    // centre.
    double zoom = 0;
    double turn = 0;
    // A hand-held camera's shake: every frame the crop moves by a random
    // offset of this rms (photo pixels, each axis) from its path.
    double shake = 0;
    double contrast = 1;  // the photo's levels are multiplied by this
    std::vector<FlatBand> bands;
    int black_top = 0;     // letterbox lines at black_level at the top
    int black_bottom = 0;  // and at the bottom
    double black_level = 0;
    std::vector<Fence> fences;
    double noise = 1.0;  // rms of gaussian noise, 8-bit levels
    // Frames and lines that one draw of the noise lasts: above 1, the noise
    // that a codec leaves on a flat area, smooth within its blocks and
    // copied from frame to frame, so that it averages out only over many
    // frames.
    int noise_hold = 1;
    int noise_lines = 1;
    bool stripes = true;
    StripeShape shape = StripeShape::kWaves;
    unsigned seed = 1;
};

// The known pattern: luma of column x of a clip `width` wide is multiplied
// by this.
double StripeGain(StripeShape shape, int x, int width);

// Luma of every frame, width × height samples at `bits` bits (0 to
// 2^bits − 1, black 0, 8-bit white 255 × 2^(bits − 8)).
struct Clip {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::vector<std::vector<std::uint16_t>> luma;  // [frame][y * width + x]
    // The gain each column was multiplied by; all 1 for a clip without stripes.
    std::vector<double> pattern;
};

// Builds the clip: scene (photo crop, bands, bars, fences) + noise, times
// StripeGain(x) when recipe.stripes, rounded and clipped to the depth. The
// scene is one photo, moved as the recipe says, or the frames of a piece of
// footage (frame f of the clip is scene[f], placed as the photo would be,
// from its top-left corner at rest), every frame at least the clip's size.
Clip MakeStripedClip(const std::vector<GreyPhoto>& scene, const ClipRecipe& recipe);
Clip MakeStripedClip(const GreyPhoto& photo, const ClipRecipe& recipe);

// Frame f's luma plane as YUV4MPEG2 stores it: one byte per sample at 8
// bits, two little-endian bytes above.
std::vector<std::uint8_t> LumaPlaneBytes(const Clip& clip, int frame);

// Writes the clip as YUV4MPEG2 4:2:0 (C420jpeg at 8 bits, C420pN above)
// with neutral chroma. "" on success, else the problem.
std::string WriteY4mClip(const Clip& clip, const std::string& path);
