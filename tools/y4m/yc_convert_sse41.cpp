// The conversion with SSE4.1 word blends and SSSE3 byte shuffles, 8 pixels
// (3 vectors of YcPixels) per step.
#include "tools/y4m/yc_lanes_simd.h"
#include "tools/y4m/yc_rows_simd.h"

namespace {
// The lanes RowKernels needs, over one 128-bit vector of eight 16-bit lanes: a step is 8 pixels,
// 24 words, three vectors.
struct Sse41Lanes {
    static constexpr int kPixels = 8;

    static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

    // With no second 128-bit lane, the three interleaved thirds are already in memory order and
    // are stored as they come.
    static void StorePixels(YcPixel* line, __m128i y, __m128i cb, __m128i cr) {
        const auto thirds = Interleave(y, cb, cr);
        __m128i* out = reinterpret_cast<__m128i*>(line);
        Store(out, thirds.v0), Store(out + 1, thirds.v1), Store(out + 2, thirds.v2);
    }

    // Three unaligned loads of the 8 pixels' 24 words, split back into rows y, cb, cr.
    static auto LoadPixels(const YcPixel* line) {
        const __m128i* in = reinterpret_cast<const __m128i*>(line);
        return Deinterleave(Load(in), Load(in + 1), Load(in + 2));
    }
};

// NoFusedLines returns 0 columns done, so every column of every line goes through the rows and
// their scaling loops.
struct Sse41 : RowKernels<Sse41Lanes>, NoFusedLines {};
}  // namespace

void PlanesToYc_sse41(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Sse41>(format, planes, frame, pitch);
}

void YcToPlanes_sse41(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Sse41>(format, frame, pitch, planes);
}
