// The body of every SIMD path of the luminance sums, written once over the
// path's lanes and included by each path's file, which is compiled with
// that path's instruction set (the anonymous namespace gives every path its
// own copy). Lanes holds, for its vector type:
//
//   Vector                       the vector of 16-bit lanes
//   kPixels                      the pixels of one step, one luma per lane
//   Load(pixels)                 the lumas of kPixels pixels, in order
//   Splat(w)                     w in every 16-bit lane
//   Divide(v, multiplier, shift) v ÷ N lane by lane, as DivideLuma
//   Add(sums, q)                 sums[0..kPixels-1] += q, widened to 32 bits
//   Tail(sums, line, n, divisor, quotient)
//                                the last n < kPixels pixels (n >= 1)
#pragma once

#ifndef __SSE2__
#error "accumulate_luma_tmpl.h is the body of the SIMD paths: compile its includer with that path's instruction set"
#endif

#include <emmintrin.h>

#include "search/accumulate_luma.h"

namespace {
// Whole steps, then the tail. `quotient` is the identity for N = 1 and
// the division otherwise, so that N = 1 costs no multiplication.
template <class Lanes, class Quotient>
void AccumulateSteps(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor,
                     const Quotient& quotient) {
    std::int32_t x = 0;
    for (; x + Lanes::kPixels <= width; x += Lanes::kPixels) Lanes::Add(sums + x, quotient(Lanes::Load(line + x)));
    if (x < width) Lanes::Tail(sums + x, line + x, width - x, divisor, quotient);
}

template <class Lanes>
void AccumulateLumaWith(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor) {
    using Vector = typename Lanes::Vector;
    if (divisor.n == 1) return AccumulateSteps<Lanes>(sums, line, width, divisor, [](Vector v) { return v; });
    const Vector multiplier = Lanes::Splat(static_cast<std::int16_t>(divisor.multiplier));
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
