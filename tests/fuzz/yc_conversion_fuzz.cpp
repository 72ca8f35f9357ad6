// The conversion between a clip's planes and the host's YC pixels, on every
// path of kYcPaths the CPU has (and ZEPHO_CPU_MASK leaves in). The first bytes choose the shape, the rest fill the planes
// or a host frame (cycled when short):
//   0  width: 1 + byte % 64          1  plus 64 * (byte % 9): up to 576, past a row piece
//   2  height: 1 + byte % 64, or % 4 past 64 columns (keeps frames small and runs fast)
//   3  layout byte % 4, depth 8 + byte / 4 % 9
//   4  pitch: width + byte % 33      5  bit 0: convert a host frame, else planes
// Planes -> YC -> planes gives the samples back (a word above 2^N - 1 as
// 2^N - 1), exactly up to 12 bits and within 2^(N-13) above; any YC frame,
// whatever its 16-bit values and whatever lies between width and pitch,
// gives samples within 0..2^N - 1. Every path gives the reference's bits,
// writes every sample it owns and nothing else. The buffers have their exact
// sizes (the frame ends with the last line's last pixel), so AddressSanitizer
// sees any access past them.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cpu/dispatch.h"
#include "cpu/feature_names.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/y4m/y4m.h"
#include "tools/y4m/yc_convert.h"

namespace {
constexpr std::size_t kShapeBytes = 6;
constexpr Chroma kLayouts[] = {Chroma::k420, Chroma::k422, Chroma::k444, Chroma::kMono};

struct Shape {
    Y4mFormat format;
    int pitch;
    bool from_host;
    std::size_t FramePixels() const {
        return std::size_t(format.height - 1) * pitch + format.width;  // the last line ends at its width
    }
};

Shape ReadShape(const std::uint8_t* b) {
    Shape shape;
    shape.format.width = 1 + b[0] % 64 + 64 * (b[1] % 9);
    shape.format.height = 1 + b[2] % (shape.format.width > 64 ? 4 : 64);
    shape.format.chroma = kLayouts[b[3] % 4];
    shape.format.bits = 8 + b[3] / 4 % 9;
    shape.pitch = shape.format.width + b[4] % 33;
    shape.from_host = b[5] & 1;
    return shape;
}

// The bytes of `out` from `fill`, repeated; zeros when there is none.
void Fill(std::span<std::uint8_t> out, std::span<const std::uint8_t> fill) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = fill.empty() ? 0 : fill[i % fill.size()];
}

std::span<std::uint8_t> BytesOf(std::vector<YcPixel>& frame) {
    return {reinterpret_cast<std::uint8_t*>(frame.data()), frame.size() * sizeof(YcPixel)};
}

bool SamePixels(const YcPixel& a, const YcPixel& b) { return a.y == b.y && a.cb == b.cb && a.cr == b.cr; }

bool SameFrames(const std::vector<YcPixel>& a, const std::vector<YcPixel>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SamePixels);
}

std::size_t SampleCount(const Y4mFormat& format) { return format.FrameBytes() / format.SampleBytes(); }

// Runs `convert(path, reference)` on every path this CPU runs, the
// reference (the first) first.
template <class Convert>
void OnEveryPath(Convert convert) {
    for (const YcPath& path : kYcPaths)
        if (PathRuns(path.needs, CpuFeatures())) convert(path.kernels, &path == &kYcPaths[0]);
}

// The frame at its exact size, every pixel `canary` until converted from the planes.
std::vector<YcPixel> ToYc(const YcConversion& path, const Shape& shape, const std::vector<std::uint8_t>& planes,
                          YcPixel canary) {
    std::vector<YcPixel> frame(shape.FramePixels(), canary);
    path.planes_to_yc(shape.format, planes, frame.data(), shape.pitch);
    return frame;
}

// Planes of the exact frame size, each byte `canary`, converted from the frame.
std::vector<std::uint8_t> ToPlanes(const YcConversion& path, const Shape& shape, const std::vector<YcPixel>& frame,
                                   std::uint8_t canary) {
    std::vector<std::uint8_t> planes(shape.format.FrameBytes(), canary);
    path.yc_to_planes(shape.format, frame.data(), shape.pitch, planes);
    return planes;
}

// ZEPHO_CPU_MASK limits the paths, as in the tests; a mask it cannot read
// stops the run.
bool MaskApplied() {
    std::string error;
    if (ApplyCpuMaskFromEnvironment(error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
}

// The components a clip's samples become: luma 0..4096, chroma -2048..2048
// (4096 and 2048 only above 12 bits), neutral chroma for mono.
void CheckHostRange(const Shape& shape, const std::vector<YcPixel>& frame) {
    const int top = shape.format.bits > kHostBits ? 4096 : 4095;
    for (int y = 0; y < shape.format.height; ++y)
        for (int x = 0; x < shape.format.width; ++x) {
            const YcPixel& p = frame[std::size_t(y) * shape.pitch + x];
            FUZZ_CHECK(p.y >= 0 && p.y <= top);
            FUZZ_CHECK(p.cb >= -kHostChromaZero && p.cb <= top - kHostChromaZero);
            FUZZ_CHECK(p.cr >= -kHostChromaZero && p.cr <= top - kHostChromaZero);
            if (shape.format.chroma == Chroma::kMono) FUZZ_CHECK(p.cb == 0 && p.cr == 0);
        }
}

// Pixels past the width were left as they were.
void CheckPaddingKept(const Shape& shape, const std::vector<YcPixel>& frame, YcPixel canary) {
    for (int y = 0; y + 1 < shape.format.height; ++y)
        for (int x = shape.format.width; x < shape.pitch; ++x)
            FUZZ_CHECK(SamePixels(frame[std::size_t(y) * shape.pitch + x], canary));
}

void PlanesThroughHost(const Shape& shape, std::span<const std::uint8_t> fill) {
    const Y4mFormat& format = shape.format;
    std::vector<std::uint8_t> planes(format.FrameBytes());
    Fill(planes, fill);
    const YcPixel canary{0x5a5a, -0x5a5b, 0x7fff}, other{-1, -1, -1};
    std::vector<YcPixel> ref_frame;
    std::vector<std::uint8_t> ref_back;
    OnEveryPath([&](const YcConversion& path, bool reference) {
        const std::vector<YcPixel> frame = ToYc(path, shape, planes, canary);
        const std::vector<std::uint8_t> back = ToPlanes(path, shape, frame, 0xa5);
        if (!reference) {
            FUZZ_CHECK(SameFrames(frame, ref_frame));
            FUZZ_CHECK(back == ref_back);
            return;
        }
        // Every pixel within the width written, none past it.
        std::vector<YcPixel> again = ToYc(path, shape, planes, other);
        for (int y = 0; y + 1 < format.height; ++y)
            std::fill_n(again.begin() + std::ptrdiff_t(y) * shape.pitch + format.width, shape.pitch - format.width,
                        canary);
        FUZZ_CHECK(SameFrames(again, frame));
        CheckPaddingKept(shape, frame, canary);
        CheckHostRange(shape, frame);
        FUZZ_CHECK(ToPlanes(path, shape, frame, 0x5a) == back);  // every byte of the planes written
        const int tolerance = format.bits <= kHostBits ? 0 : 1 << (format.bits - 13);
        for (std::size_t i = 0; i < SampleCount(format); ++i) {
            const int s = std::min(SampleAt(planes.data(), i, format.SampleBytes()), SampleMax(format.bits));
            FUZZ_CHECK(std::abs(SampleAt(back.data(), i, format.SampleBytes()) - s) <= tolerance);
        }
        ref_frame = frame;
        ref_back = back;
    });
}

void HostFrameToPlanes(const Shape& shape, std::span<const std::uint8_t> fill) {
    const Y4mFormat& format = shape.format;
    std::vector<YcPixel> frame(shape.FramePixels());
    Fill(BytesOf(frame), fill);
    const std::vector<YcPixel> original = frame;
    // The same frame without anything past the width.
    std::vector<YcPixel> clean = frame;
    for (int y = 0; y + 1 < format.height; ++y)
        std::fill_n(clean.begin() + std::ptrdiff_t(y) * shape.pitch + format.width, shape.pitch - format.width,
                    YcPixel{});
    std::vector<std::uint8_t> ref_planes;
    OnEveryPath([&](const YcConversion& path, bool reference) {
        const std::vector<std::uint8_t> planes = ToPlanes(path, shape, frame, 0xa5);
        FUZZ_CHECK(SameFrames(frame, original));
        if (!reference) {
            FUZZ_CHECK(planes == ref_planes);
            return;
        }
        for (std::size_t i = 0; i < SampleCount(format); ++i)
            FUZZ_CHECK(SampleAt(planes.data(), i, format.SampleBytes()) <= SampleMax(format.bits));
        FUZZ_CHECK(ToPlanes(path, shape, frame, 0x5a) == planes);  // every byte written
        FUZZ_CHECK(ToPlanes(path, shape, clean, 0xa5) == planes);  // nothing read past the width
        ref_planes = planes;
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool masked = MaskApplied();
    (void)masked;
    if (size < kShapeBytes) return 0;
    const Shape shape = ReadShape(data);
    const std::span<const std::uint8_t> fill(data + kShapeBytes, size - kShapeBytes);
    if (shape.from_host)
        HostFrameToPlanes(shape, fill);
    else
        PlanesThroughHost(shape, fill);
    return 0;
}
