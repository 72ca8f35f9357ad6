// The body of every SIMD path of the luminance sums, written once over the
// path's lanes and included by each path's file, which is compiled with
// that path's instruction set (the anonymous namespace gives every path its
// own copy). Lanes holds, for its vector type:
//
//   Vector                       the vector of 16-bit lanes, one luma per
//                                lane: a step is kPixels<Lanes> pixels
//   Load(pixels)                 the lumas of a step's pixels, in order
//   Divide(v, multiplier, shift) v ÷ N lane by lane, as DivideLuma
//   Add(sums, q)                 sums[0..kPixels-1] += q, widened to 32 bits
//   Tail(sums, line, n, divisor, quotient)
//                                the last n < kPixels pixels (n >= 1)
#pragma once

#ifndef __SSE2__
#error "accumulate_luma_tmpl.h is the body of the SIMD paths: compile its includer with that path's instruction set"
#endif

#include <immintrin.h>

#include "search/accumulate_luma.h"

namespace {
template <class Lanes>
constexpr std::int32_t kPixels = sizeof(typename Lanes::Vector) / 2;

template <class Vector>
Vector Splat(std::int16_t w) {
    if constexpr (sizeof(Vector) == 16) return _mm_set1_epi16(w);
    else if constexpr (sizeof(Vector) == 32) return _mm256_set1_epi16(w);
    else return _mm512_set1_epi16(w);
}

// The lumas of pixels 0..7 lie in the three vectors a, b, c of their 24
// components at 16-bit lanes 0, 3, 6 | 1, 4, 7 | 2, 5. A byte shuffle of
// each moves its lumas to their place among the eight and zeroes the rest
// (-1); or-ed, they give the eight in order. With 256-bit vectors the same
// is done in each 128-bit half (the shuffle works within halves).
alignas(16) constexpr std::int8_t kLumaPicks[3][16] = {
    {0, 1, 6, 7, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, 2, 3, 8, 9, 14, 15, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 10, 11},
};

template <int k, class Vector>
Vector PickLumas(Vector v) {
    const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(kLumaPicks[k]));
    if constexpr (sizeof(Vector) == 16) return _mm_shuffle_epi8(v, pick);
    else return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(pick));
}

template <class Vector>
Vector GatherLumas(Vector a, Vector b, Vector c) {
    return PickLumas<0>(a) | PickLumas<1>(b) | PickLumas<2>(c);
}

// v ÷ N with the SSSE3 sign operations: the quotient of |v| (|-32768| is
// 32768 as an unsigned lane), then v's sign.
template <class Vector>
Vector DivideWithSign(Vector v, Vector multiplier, __m128i shift) {
    if constexpr (sizeof(Vector) == 16)
        return _mm_sign_epi16(_mm_srl_epi16(_mm_mulhi_epu16(_mm_abs_epi16(v), multiplier), shift), v);
    else return _mm256_sign_epi16(_mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_abs_epi16(v), multiplier), shift), v);
}

// Whole steps, then the tail. `quotient` is the identity for N = 1 and
// the division otherwise, so that N = 1 costs no multiplication.
template <class Lanes, class Quotient>
void AccumulateSteps(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor,
                     const Quotient& quotient) {
    constexpr std::int32_t step = kPixels<Lanes>;
    std::int32_t x = 0;
    for (; x + step <= width; x += step) Lanes::Add(sums + x, quotient(Lanes::Load(line + x)));
    if (x < width) Lanes::Tail(sums + x, line + x, width - x, divisor, quotient);
}

template <class Lanes>
void AccumulateLumaWith(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor) {
    using Vector = typename Lanes::Vector;
    if (divisor.n == 1) return AccumulateSteps<Lanes>(sums, line, width, divisor, [](Vector v) { return v; });
    const Vector multiplier = Splat<Vector>(static_cast<std::int16_t>(divisor.multiplier));
    const __m128i shift = _mm_cvtsi32_si128(divisor.shift);
    AccumulateSteps<Lanes>(sums, line, width, divisor,
                           [multiplier, shift](Vector v) { return Lanes::Divide(v, multiplier, shift); });
}

// The tail of a path without masked loads: the scalar path, so that
// nothing past the line is read.
struct ScalarTail {
    template <class Quotient>
    static void Tail(std::int32_t* sums, const YcPixel* line, std::int32_t count, LumaDivisor divisor,
                     const Quotient&) {
        AccumulateLuma_c(sums, line, count, divisor);
    }
};
}  // namespace
