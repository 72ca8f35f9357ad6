/*
 * Builds synthetic test clips. It loads a scene (one PGM photo, or footage decoded into a stream
 * of PGMs), then for each frame samples the scene through a moving, zooming, turning crop.
 * Letterbox bars, flat bands and fences override lines of the picture. Seeded Gaussian noise is
 * added, and each column is multiplied by its pattern gain before rounding to the clip's depth.
 * Noise and shake come from separate generators, so the camera path does not depend on the noise
 * settings. The same recipe always yields the same samples, which is how a clean reference
 * matching a striped clip is made.
 */
#include "tests/support/striped_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef ZEPHO_PHOTO_DIR
// Defaults used when the build does not define these directories.
#define ZEPHO_PHOTO_DIR "tests/fixtures/photos"
#endif
#ifndef ZEPHO_FOOTAGE_DIR
#define ZEPHO_FOOTAGE_DIR "tests/fixtures/footage"
#endif
#ifndef ZEPHO_FOOTAGE_DECODED
#define ZEPHO_FOOTAGE_DECODED "footage"
#endif

namespace {
// Skips whitespace and '#' comments between the fields of a PGM header.
void SkipPgmSpace(std::istream& in) {
    // A '#' discards the rest of its line. The loop stops at the first other character or when the
    // stream fails.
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
    // The fractional parts weight the four neighbours; for example, x = 2.25 takes columns 2 and 3
    // at 0.75 and 0.25.
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    auto at = [&](long long px, long long py) {
        // C++ % keeps the sign of a negative coordinate, so the results are shifted back into
        // range below.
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
        // state >> 11 keeps the top 53 bits, and the added 0.5 keeps the result strictly between 0
        // and 1, so the log in Gaussian never sees 0.
        return (double(state >> 11) + 0.5) / 9007199254740992.0;
    }
    double Gaussian() {
        // Uses two uniforms per draw and keeps only the cosine output.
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

// Where the crop of frame f puts clip pixel (x, y) in the picture: the
// recipe's path from (x0, y0), zoomed and turned about the crop's centre,
// plus the frame's shake.
struct Placement {
    double origin_x, origin_y;  // the crop's top-left corner on its path
    double scale, cos_turn, sin_turn;
    double centre_x, centre_y;  // in clip pixels
};

Placement PlaceFrame(const ClipRecipe& r, int f, double shake_x, double shake_y) {
    // The turn grows linearly with f while the scale shrinks geometrically. For example, zoom 0.01
    // at frame 10 gives scale × 0.99^10 ≈ 0.904 × scale.
    const double turn = r.turn * f;
    return {r.x0 + r.pan_x * f + shake_x, r.y0 + r.pan_y * f + shake_y, r.scale * std::pow(1 - r.zoom, f),
            std::cos(turn), std::sin(turn), 0.5 * r.width, 0.5 * r.height};
}

// The clean picture of frame f, line y, column x, in 8-bit levels.
double SceneAt(const GreyPhoto& picture, const ClipRecipe& r, const Placement& p, int x, int y) {
    // Order of precedence: black bars, then the first matching band, then fences, then the photo.
    // In a band, t runs from 0 on its first line to 1 on its last; a one-line band takes `top`.
    if (y < r.black_top || y >= r.height - r.black_bottom) return r.black_level;
    for (const FlatBand& band : r.bands)
        if (y >= band.first && y <= band.last) {
            const double t = band.last > band.first ? double(y - band.first) / (band.last - band.first) : 0;
            return band.top + (band.bottom - band.top) * t;
        }
    // A line counts as a bar where x % period < bar; for example, period 12 and bar 4 cover
    // columns 0–3, 12–15 and so on.
    for (const Fence& fence : r.fences)
        if (y >= fence.first && y <= fence.last && x % fence.period < fence.bar) return fence.level;
    const double dx = x - p.centre_x, dy = y - p.centre_y;
    // Rotates and scales about the crop's centre. The centre × r.scale offset makes px = x × scale
    // at frame 0 with no shake, so the crop starts at (x0, y0).
    const double px = p.centre_x * r.scale + p.scale * (p.cos_turn * dx - p.sin_turn * dy);
    const double py = p.centre_y * r.scale + p.scale * (p.sin_turn * dx + p.cos_turn * dy);
    // Contrast applies only to photo levels, not to bars, bands or fences.
    return r.contrast * PhotoAt(picture, p.origin_x + px, p.origin_y + py);
}

// One binary PGM from `in`, named `path` in the problems.
std::string ReadPgmFrom(std::istream& in, const std::string& path, GreyPhoto& photo) {
    // The header fields are read with >>, and only magic P5 with maxval 255 is accepted. On
    // success the stream is left just after the samples, so the next PGM of a stream can follow.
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
    // Reads exactly width × height bytes, one per sample.
    in.read(reinterpret_cast<char*>(photo.pixels.data()), std::streamsize(photo.pixels.size()));
    if (!in) return path + " is cut short";
    return "";
}
}  // namespace

std::string ReadPgm(const std::string& path, GreyPhoto& photo) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    return ReadPgmFrom(in, path, photo);
}

std::string PhotoPath(const std::string& name) { return std::string(ZEPHO_PHOTO_DIR) + "/" + name; }

namespace {
// The footage's frames as binary PGMs one after the other, as FFmpeg
// decodes them: natively from FFmpeg itself; on Windows from the file that
// tests/support/decode_footage.sh left in ZEPHO_FOOTAGE_DECODED.
std::string DecodedFootage(const std::string& name, std::string& bytes) {
#ifdef _WIN32
    // Reads the pre-decoded file whole and checks only that it begins with "P5".
    const std::string path = std::string(ZEPHO_FOOTAGE_DECODED) + "/" + name + ".pgms";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path + " (tests/support/decode_footage.sh writes it)";
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return bytes.compare(0, 2, "P5") == 0 ? "" : path + " holds no PGM";
#else
    const std::string path = std::string(ZEPHO_FOOTAGE_DIR) + "/" + name;
    // stderr is merged into the pipe, so FFmpeg's error text lands in bytes and is reported, cut
    // to 200 characters, on failure.
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f image2pipe -c:v pgm -pix_fmt gray - 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run FFmpeg for " + path;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) bytes.append(chunk, n);
    const int status = pclose(pipe);
    // Fails on a nonzero exit status or on output that does not begin with a PGM.
    if (status != 0 || bytes.compare(0, 2, "P5") != 0)
        return "FFmpeg could not decode " + path + ": " + bytes.substr(0, 200);
    return "";
#endif
}
}  // namespace

std::string ReadFootage(const std::string& name, std::vector<GreyPhoto>& frames) {
    std::string bytes;
    const std::string problem = DecodedFootage(name, bytes);
    if (!problem.empty()) return problem;
    const std::string path = name;
    std::istringstream in(bytes);
    frames.clear();
    // Reads frames while the next byte starts another PGM header; any bad frame ends the read with
    // its problem.
    while (in.peek() == 'P') {
        GreyPhoto frame;
        const std::string problem = ReadPgmFrom(in, path, frame);
        if (!problem.empty()) return problem;
        frames.push_back(std::move(frame));
    }
    return frames.empty() ? path + " holds no frame" : "";
}

std::string ReadScene(const std::string& name, std::vector<GreyPhoto>& scene) {
    scene.clear();
    // Only a name longer than ".pgm" and ending in it is read as a photo; every other name is
    // treated as footage.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pgm") == 0) {
        GreyPhoto photo;
        const std::string problem = ReadPgm(PhotoPath(name), photo);
        if (problem.empty()) scene.push_back(std::move(photo));
        return problem;
    }
    return ReadFootage(name, scene);
}

double StripeGain(StripeShape shape, int x, int width) {
    // Any shape other than kWaves gets the sensor pattern.
    if (shape == StripeShape::kWaves) return 1 + 0.06 * std::sin(0.7 * x) + 0.04 * std::cos(0.13 * x);
    // Column x's own gain is the x-th draw of a fixed sequence, so that a
    // column keeps its gain whatever the clip's width.
    Noise own(77);
    // The sequence is regenerated on every call and takes x + 1 draws, so building the pattern for
    // a width costs quadratic time.
    double gain = 0;
    for (int i = 0; i <= x; ++i) gain = own.Gaussian();
    // Three periods across the width; max guards a width of 0.
    const double ripple = std::sin(6.283185307179586 * 3 * x / std::max(width, 1) + 1);
    return 1 + 0.031 * gain + 0.025 * ripple;
}

Clip MakeStripedClip(const std::vector<GreyPhoto>& scene, const ClipRecipe& r) {
    Clip clip;
    clip.width = r.width;
    clip.height = r.height;
    clip.bits = r.bits;
    // All 1 when the clip has no stripes, so the same recipe then gives the clean reference.
    for (int x = 0; x < r.width; ++x) clip.pattern.push_back(r.stripes ? StripeGain(r.shape, x, r.width) : 1.0);
    // 2^(bits − 8): at 10 bits, 8-bit white 255 becomes 1020, and top is 1023.
    const double scale = std::ldexp(1.0, r.bits - 8);
    const double top = std::ldexp(1.0, r.bits) - 1;
    Noise noise(r.seed);
    Noise shake(r.seed + 1000);  // its own sequence: the same path with or without noise
    std::vector<double> drawn(std::size_t(r.width) * r.height);
    for (int f = 0; f < r.frames; ++f) {
        // drawn persists across frames, so noise is redrawn only every noise_hold frames.
        if (f % std::max(r.noise_hold, 1) == 0) DrawNoise(noise, r, drawn);
        // Both shake draws happen every frame, even with shake 0, so the sequence stays in step.
        const double shake_x = r.shake * shake.Gaussian(), shake_y = r.shake * shake.Gaussian();
        const Placement p = PlaceFrame(r, f, shake_x, shake_y);
        // Footage frames are used in turn and repeat from the first when the clip is longer.
        const GreyPhoto& picture = scene[std::size_t(f) % scene.size()];
        std::vector<std::uint16_t> luma(std::size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // Noise is added before the column gain, so the stripes scale noise too, and the
                // clean clip differs only by the pattern. The clamp to [0, top] is where bright
                // samples clip.
                const double v = (SceneAt(picture, r, p, x, y) + drawn[std::size_t(y) * r.width + x]) * clip.pattern[x];
                luma[std::size_t(y) * r.width + x] = std::uint16_t(std::clamp(std::round(v * scale), 0.0, top));
            }
        clip.luma.push_back(std::move(luma));
    }
    return clip;
}

Clip MakeStripedClip(const GreyPhoto& photo, const ClipRecipe& recipe) {
    return MakeStripedClip(std::vector<GreyPhoto>{photo}, recipe);
}

// Above 8 bits each sample becomes low byte then high byte.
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
    // Chroma planes round up: a 481 × 321 clip has 241 × 161 samples per plane.
    const std::size_t chroma = std::size_t((clip.width + 1) / 2) * ((clip.height + 1) / 2);
    std::vector<std::uint8_t> grey;
    for (std::size_t i = 0; i < 2 * chroma; ++i) {
        // Mid grey 2^(bits − 1) (128 at 8 bits, 512 at 10), laid out like the luma bytes.
        const unsigned mid = 1u << (clip.bits - 1);
        grey.push_back(std::uint8_t(mid));
        if (clip.bits > 8) grey.push_back(std::uint8_t(mid >> 8));
    }
    // Writing stops at the first failed write.
    bool ok = std::fputs(header.str().c_str(), out) >= 0;
    for (int f = 0; ok && f < int(clip.luma.size()); ++f) {
        const std::vector<std::uint8_t> luma = LumaPlaneBytes(clip, f);
        ok = std::fputs("FRAME\n", out) >= 0 && std::fwrite(luma.data(), 1, luma.size(), out) == luma.size() &&
             std::fwrite(grey.data(), 1, grey.size(), out) == grey.size();
    }
    // fclose always runs, and a failure to close also fails the write.
    ok = std::fclose(out) == 0 && ok;
    return ok ? "" : "cannot write " + path;
}
