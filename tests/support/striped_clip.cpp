#include "tests/support/striped_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef ZEPHO_PHOTO_DIR
#define ZEPHO_PHOTO_DIR "tests/fixtures/photos"
#endif

namespace {
// Skips whitespace and '#' comments between the fields of a PGM header.
void SkipPgmSpace(std::istream& in) {
    for (int c = in.peek(); in && (std::isspace(c) || c == '#'); c = in.peek()) {
        if (c == '#') {
            std::string comment;
            std::getline(in, comment);
        } else {
            in.get();
        }
    }
}

// Bilinear sample of the photo at (x, y), wrapping around its edges.
double PhotoAt(const GreyPhoto& photo, double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    auto at = [&](long long px, long long py) {
        px %= photo.width;
        py %= photo.height;
        if (px < 0) px += photo.width;
        if (py < 0) py += photo.height;
        return double(photo.pixels[std::size_t(py) * photo.width + std::size_t(px)]);
    };
    const auto ix = static_cast<long long>(fx), iy = static_cast<long long>(fy);
    const double top = at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax;
    const double bottom = at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax;
    return top * (1 - ay) + bottom * ay;
}

// Gaussian noise from a fixed generator (the same numbers on every
// platform): Box-Muller over a 64-bit linear congruential sequence.
struct Noise {
    std::uint64_t state;
    explicit Noise(unsigned seed) : state(0x9e3779b97f4a7c15ull ^ seed) {}
    double Uniform() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double(state >> 11) + 0.5) / 9007199254740992.0;
    }
    double Gaussian() {
        const double r = std::sqrt(-2 * std::log(Uniform()));
        return r * std::cos(6.283185307179586 * Uniform());
    }
};

// One draw of the noise for every sample, the same over `noise_lines`
// lines.
void DrawNoise(Noise& noise, const ClipRecipe& r, std::vector<double>& drawn) {
    const std::size_t width = std::size_t(r.width);
    for (int y = 0; y < r.height; ++y) {
        double* row = drawn.data() + std::size_t(y) * width;
        if (y % std::max(r.noise_lines, 1) != 0) {
            std::copy(row - width, row, row);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) row[x] = r.noise * noise.Gaussian();
    }
}

// The clean picture of frame f, line y, column x, in 8-bit levels.
double SceneAt(const GreyPhoto& photo, const ClipRecipe& r, int f, int x, int y) {
    if (y < r.black_top || y >= r.height - r.black_bottom) return r.black_level;
    for (const FlatBand& band : r.bands)
        if (y >= band.first && y <= band.last) {
            const double t = band.last > band.first ? double(y - band.first) / (band.last - band.first) : 0;
            return band.top + (band.bottom - band.top) * t;
        }
    for (const Fence& fence : r.fences)
        if (y >= fence.first && y <= fence.last && x % fence.period < fence.bar) return fence.level;
    return r.contrast * PhotoAt(photo, r.x0 + r.pan_x * f + x * r.scale, r.y0 + r.pan_y * f + y * r.scale);
}
}  // namespace

std::string ReadPgm(const std::string& path, GreyPhoto& photo) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    std::string magic;
    int maxval = 0;
    in >> magic;
    SkipPgmSpace(in);
    in >> photo.width;
    SkipPgmSpace(in);
    in >> photo.height;
    SkipPgmSpace(in);
    in >> maxval;
    if (magic != "P5" || !in || maxval != 255 || photo.width <= 0 || photo.height <= 0)
        return path + " is no 8-bit binary PGM";
    in.get();  // the one whitespace before the samples
    photo.pixels.resize(std::size_t(photo.width) * photo.height);
    in.read(reinterpret_cast<char*>(photo.pixels.data()), std::streamsize(photo.pixels.size()));
    if (!in) return path + " is cut short";
    return "";
}

std::string PhotoPath(const std::string& name) { return std::string(ZEPHO_PHOTO_DIR) + "/" + name; }

double StripeGain(int x) { return 1 + 0.06 * std::sin(0.7 * x) + 0.04 * std::cos(0.13 * x); }

Clip MakeStripedClip(const GreyPhoto& photo, const ClipRecipe& r) {
    Clip clip;
    clip.width = r.width;
    clip.height = r.height;
    clip.bits = r.bits;
    const double scale = std::ldexp(1.0, r.bits - 8);
    const double top = std::ldexp(1.0, r.bits) - 1;
    Noise noise(r.seed);
    std::vector<double> drawn(std::size_t(r.width) * r.height);
    for (int f = 0; f < r.frames; ++f) {
        if (f % std::max(r.noise_hold, 1) == 0) DrawNoise(noise, r, drawn);
        std::vector<std::uint16_t> luma(std::size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                double v = SceneAt(photo, r, f, x, y) + drawn[std::size_t(y) * r.width + x];
                if (r.stripes) v *= StripeGain(x);
                luma[std::size_t(y) * r.width + x] = std::uint16_t(std::clamp(std::round(v * scale), 0.0, top));
            }
        clip.luma.push_back(std::move(luma));
    }
    return clip;
}

std::vector<std::uint8_t> LumaPlaneBytes(const Clip& clip, int frame) {
    const std::vector<std::uint16_t>& luma = clip.luma[frame];
    std::vector<std::uint8_t> bytes;
    bytes.reserve(luma.size() * (clip.bits > 8 ? 2 : 1));
    for (std::uint16_t s : luma) {
        bytes.push_back(std::uint8_t(s));
        if (clip.bits > 8) bytes.push_back(std::uint8_t(s >> 8));
    }
    return bytes;
}

std::string WriteY4mClip(const Clip& clip, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "cannot write " + path;
    std::ostringstream header;
    header << "YUV4MPEG2 W" << clip.width << " H" << clip.height << " F25:1 Ip A1:1 C"
           << (clip.bits == 8 ? std::string("420jpeg") : "420p" + std::to_string(clip.bits)) << "\n";
    const std::size_t chroma = std::size_t((clip.width + 1) / 2) * ((clip.height + 1) / 2);
    std::vector<std::uint8_t> grey;
    for (std::size_t i = 0; i < 2 * chroma; ++i) {
        const unsigned mid = 1u << (clip.bits - 1);
        grey.push_back(std::uint8_t(mid));
        if (clip.bits > 8) grey.push_back(std::uint8_t(mid >> 8));
    }
    bool ok = std::fputs(header.str().c_str(), out) >= 0;
    for (int f = 0; ok && f < int(clip.luma.size()); ++f) {
        const std::vector<std::uint8_t> luma = LumaPlaneBytes(clip, f);
        ok = std::fputs("FRAME\n", out) >= 0 && std::fwrite(luma.data(), 1, luma.size(), out) == luma.size() &&
             std::fwrite(grey.data(), 1, grey.size(), out) == grey.size();
    }
    ok = std::fclose(out) == 0 && ok;
    return ok ? "" : "cannot write " + path;
}
