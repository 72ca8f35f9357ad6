// Test clips with a known column pattern, built in memory from a photograph:
// a still or panning crop of the photo, optional flat bands (a grey
// letterbox bar, a sky-like band with a vertical gradient), black letterbox
// bars, a static fence in front of the scene, noise, and the column pattern
// multiplied into the luma. The same recipe with `stripes = false` gives the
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
    unsigned seed = 1;
};

// The known pattern: luma of column x is multiplied by this.
double StripeGain(int x);

// Luma of every frame, width × height samples at `bits` bits (0 to
// 2^bits − 1, black 0, 8-bit white 255 × 2^(bits − 8)).
struct Clip {
    int width = 0;
    int height = 0;
    int bits = 8;
    std::vector<std::vector<std::uint16_t>> luma;  // [frame][y * width + x]
};

// Builds the clip: scene (photo crop, bands, bars, fences) + noise, times
// StripeGain(x) when recipe.stripes, rounded and clipped to the depth.
Clip MakeStripedClip(const GreyPhoto& photo, const ClipRecipe& recipe);

// Frame f's luma plane as YUV4MPEG2 stores it: one byte per sample at 8
// bits, two little-endian bytes above.
std::vector<std::uint8_t> LumaPlaneBytes(const Clip& clip, int frame);

// Writes the clip as YUV4MPEG2 4:2:0 (C420jpeg at 8 bits, C420pN above)
// with neutral chroma. "" on success, else the problem.
std::string WriteY4mClip(const Clip& clip, const std::string& path);
