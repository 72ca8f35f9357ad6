// The conversion with SSE4.1 word blends and SSSE3 byte shuffles, 8 pixels
// (3 vectors of YcPixels) per step.
#include <immintrin.h>

#include "tools/y4m/yc_rows_simd.h"
#include "tools/y4m/yc_shuffle_masks.h"

namespace {
alignas(16) constexpr ByteShuffle kSpread[3] = {SpreadShuffle(0), SpreadShuffle(1), SpreadShuffle(2)};
alignas(16) constexpr ByteShuffle kGather[3] = {GatherShuffle(0), GatherShuffle(1), GatherShuffle(2)};

__m128i Mask(const ByteShuffle& mask) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data())); }

struct Sse41Lanes {
    static constexpr int kPixels = 8;

    static __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

    static void StorePixels(YcPixel* line, __m128i y, __m128i cb, __m128i cr) {
        const __m128i s0 = _mm_shuffle_epi8(y, Mask(kSpread[0]));
        const __m128i s1 = _mm_shuffle_epi8(cb, Mask(kSpread[1]));
        const __m128i s2 = _mm_shuffle_epi8(cr, Mask(kSpread[2]));
        __m128i* out = reinterpret_cast<__m128i*>(line);
        Store(out, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(0, 1)), s2, BlendMask(0, 2)));
        Store(out + 1, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(1, 1)), s2, BlendMask(1, 2)));
        Store(out + 2, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(2, 1)), s2, BlendMask(2, 2)));
    }

    struct Components {
        __m128i y, cb, cr;
    };

    static Components LoadPixels(const YcPixel* line) {
        const __m128i* in = reinterpret_cast<const __m128i*>(line);
        const __m128i v0 = Load(in), v1 = Load(in + 1), v2 = Load(in + 2);
        const __m128i s0 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 0)), v2, BlendMask(2, 0));
        const __m128i s1 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 1)), v2, BlendMask(2, 1));
        const __m128i s2 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 2)), v2, BlendMask(2, 2));
        return {_mm_shuffle_epi8(s0, Mask(kGather[0])), _mm_shuffle_epi8(s1, Mask(kGather[1])),
                _mm_shuffle_epi8(s2, Mask(kGather[2]))};
    }

    // pmaddwd with ones adds each pair of 16-bit components into 32 bits, exactly.
    static __m128i PairSums(__m128i upper, __m128i lower) {
        const __m128i ones = _mm_set1_epi16(1);
        return _mm_add_epi32(_mm_madd_epi16(upper, ones), _mm_madd_epi16(lower, ones));
    }
};

struct Sse41 : RowKernels<Sse41Lanes>, NoFusedLines {};
}  // namespace

void PlanesToYc_sse41(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Sse41>(format, planes, frame, pitch);
}

void YcToPlanes_sse41(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Sse41>(format, frame, pitch, planes);
}
