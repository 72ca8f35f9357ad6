// The conversion with SSSE3 byte shuffles, 8 pixels per step; built with
// SSE4.1, which the scaling loops use and which every CPU with SSSE3 that
// this path is chosen for has.
#include <immintrin.h>

#include "tools/y4m/yc_rows.h"
#include "tools/y4m/yc_shuffle_masks.h"

namespace {
alignas(16) constexpr auto kInterleave = ShuffleTable<InterleaveShuffle>();
alignas(16) constexpr auto kDeinterleave = ShuffleTable<DeinterleaveShuffle>();

__m128i Mask(const ByteShuffle& mask) { return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data())); }

void Interleave(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, int count) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i row[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x))};
        __m128i* out = reinterpret_cast<__m128i*>(line + x);
        for (int v = 0; v < 3; ++v) {
            const __m128i words = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(row[0], Mask(kInterleave[v][0])),
                                                            _mm_shuffle_epi8(row[1], Mask(kInterleave[v][1]))),
                                               _mm_shuffle_epi8(row[2], Mask(kInterleave[v][2])));
            _mm_storeu_si128(out + v, words);
        }
    }
    InterleaveTail(line, y, cb, cr, x, count);
}

void Deinterleave(const YcPixel* line, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
    std::int16_t* rows[3] = {y, cb, cr};
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i* in = reinterpret_cast<const __m128i*>(line + x);
        const __m128i words[3] = {_mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2)};
        for (int c = 0; c < 3; ++c) {
            const __m128i row = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(words[0], Mask(kDeinterleave[0][c])),
                                                          _mm_shuffle_epi8(words[1], Mask(kDeinterleave[1][c]))),
                                             _mm_shuffle_epi8(words[2], Mask(kDeinterleave[2][c])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[c] + x), row);
        }
    }
    DeinterleaveTail(line, x, count, y, cb, cr);
}
// pmaddwd with ones adds each pair of 16-bit components into 32 bits, exactly.
void BlockSums(const std::int16_t* upper, const std::int16_t* lower, int count, std::int32_t* sums) {
    const __m128i ones = _mm_set1_epi16(1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i up = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * i)), ones);
        const __m128i low = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * i)), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), _mm_add_epi32(up, low));
    }
    BlockSumsTail(upper, lower, i, count, sums);
}
}  // namespace

void PlanesToYc_sse41(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Interleave>(format, planes, frame, pitch);
}

void YcToPlanes_sse41(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Deinterleave, BlockSums>(format, frame, pitch, planes);
}
