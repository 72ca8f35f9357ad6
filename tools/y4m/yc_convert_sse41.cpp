// The conversion with SSE4.1 word blends and SSSE3 byte shuffles, 8 pixels
// (3 vectors of YcPixels) per step.
#include <immintrin.h>

#include "tools/y4m/yc_rows_simd.h"
#include "tools/y4m/yc_shuffle_masks.h"

namespace {
alignas(16) constexpr ByteShuffle kSpread[3] = {SpreadShuffle(0), SpreadShuffle(1), SpreadShuffle(2)};
alignas(16) constexpr ByteShuffle kGather[3] = {GatherShuffle(0), GatherShuffle(1), GatherShuffle(2)};

__m128i Mask(const ByteShuffle& mask) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data())); }
__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

struct Sse41 : NoFusedLines {
    static void Interleave(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                           int count) {
        int x = 0;
        for (; x + 8 <= count; x += 8) {
            const __m128i s0 = _mm_shuffle_epi8(Load(y + x), Mask(kSpread[0]));
            const __m128i s1 = _mm_shuffle_epi8(Load(cb + x), Mask(kSpread[1]));
            const __m128i s2 = _mm_shuffle_epi8(Load(cr + x), Mask(kSpread[2]));
            __m128i* out = reinterpret_cast<__m128i*>(line + x);
            _mm_storeu_si128(out, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(0, 1)), s2, BlendMask(0, 2)));
            _mm_storeu_si128(out + 1, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(1, 1)), s2, BlendMask(1, 2)));
            _mm_storeu_si128(out + 2, _mm_blend_epi16(_mm_blend_epi16(s0, s1, BlendMask(2, 1)), s2, BlendMask(2, 2)));
        }
        InterleaveTail(line, y, cb, cr, x, count);
    }

    static void Deinterleave(const YcPixel* line, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
        int x = 0;
        for (; x + 8 <= count; x += 8) {
            const __m128i* in = reinterpret_cast<const __m128i*>(line + x);
            const __m128i v0 = Load(in), v1 = Load(in + 1), v2 = Load(in + 2);
            const __m128i s0 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 0)), v2, BlendMask(2, 0));
            const __m128i s1 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 1)), v2, BlendMask(2, 1));
            const __m128i s2 = _mm_blend_epi16(_mm_blend_epi16(v0, v1, BlendMask(1, 2)), v2, BlendMask(2, 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_shuffle_epi8(s0, Mask(kGather[0])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), _mm_shuffle_epi8(s1, Mask(kGather[1])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), _mm_shuffle_epi8(s2, Mask(kGather[2])));
        }
        DeinterleaveTail(line, x, count, y, cb, cr);
    }

    // pmaddwd with ones adds each pair of 16-bit components into 32 bits, exactly.
    static void BlockSums(const std::int16_t* upper, const std::int16_t* lower, int count, std::int32_t* sums) {
        const __m128i ones = _mm_set1_epi16(1);
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i up = _mm_madd_epi16(Load(upper + 2 * i), ones);
            const __m128i low = _mm_madd_epi16(Load(lower + 2 * i), ones);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), _mm_add_epi32(up, low));
        }
        BlockSumsTail(upper, lower, i, count, sums);
    }
};
}  // namespace

void PlanesToYc_sse41(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Sse41>(format, planes, frame, pitch);
}

void YcToPlanes_sse41(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Sse41>(format, frame, pitch, planes);
}
