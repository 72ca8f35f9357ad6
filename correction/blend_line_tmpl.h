// What every SIMD path of the blend does to a vector of components, and its
// three kernels, written once over the path's lanes and included by each
// path's file, which is compiled with that path's instruction set (the
// anonymous namespace gives every path its own copy).
//
// WordLanes<N> is the arithmetic on N signed 16-bit lanes. Add, Times4,
// ClearLow2, Splat, Load and Store are GCC's generic vector operations,
// which compile to the one instruction of the includer's set at that width
// (paddw, psllw, pand, a broadcast, movdqu, as the intrinsics themselves are
// defined); MulHigh has no generic form and names pmulhw at each width.
//
// A path's Lanes derives from WordLanes and adds:
//   Blend(line, multipliers, count, op)
//                    the path's walk over a line, applying op to each vector
//                    of components v and their multipliers m; an op whose
//                    kReadsMultipliers is false ignores m, and the walk need
//                    not make it
//   kShortest        the shortest line (in components) the walk takes; the
//                    shorter ones go to Shorter(), the kernels of a narrower
//                    path (0: the walk takes every line)
//
// The arithmetic is blend_line.h's, and the same bits as BlendLine_c: the
// sum b + a stays within 16 bits (see blend_line_c.cpp), so the plain
// wrapping addition, which issues on more ports than the saturating one,
// gives the same bits.
#pragma once

#ifndef __SSE2__
#error "blend_line_tmpl.h is the body of the SIMD paths: compile its includer with that path's instruction set"
#endif

#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "correction/blend_line.h"

namespace {
typedef std::int16_t Words8 __attribute__((vector_size(16)));
typedef std::int16_t Words16 __attribute__((vector_size(32)));
typedef std::int16_t Words32 __attribute__((vector_size(64)));

template <std::int32_t N>
struct WordLanes {
    using Vector = std::conditional_t<N == 8, Words8, std::conditional_t<N == 16, Words16, Words32>>;

    static Vector Splat(std::int16_t w) { return Vector{} + w; }
    static Vector Add(Vector p, Vector q) { return p + q; }             // wrapping
    static Vector Times4(Vector v) { return v << 2; }                   // wrapping
    static Vector ClearLow2(Vector v) { return v & std::int16_t(~3); }

    // (p * q) >> 16 lane by lane, rounding toward minus infinity.
    static Vector MulHigh(Vector p, Vector q) {
        if constexpr (N == 8) return Vector(_mm_mulhi_epi16(__m128i(p), __m128i(q)));
        else if constexpr (N == 16) return Vector(_mm256_mulhi_epi16(__m256i(p), __m256i(q)));
        else return Vector(_mm512_mulhi_epi16(__m512i(p), __m512i(q)));
    }

    // The host's buffers carry no alignment promise: every access is unaligned.
    static Vector Load(const std::int16_t* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(std::int16_t* p, Vector v) { std::memcpy(p, &v, sizeof v); }

    template <class Op>
    static Vector Apply(const Op& op, const std::int16_t* line, const std::int16_t* multipliers) {
        return op(Load(line), Load(multipliers));
    }

    // From component j (at most count - N) to the end of a line of count >= N
    // components, a vector at a time, the multipliers read from the
    // component row. The line ends with one vector laid over its last N
    // components: it is worked out from the values before any store here
    // and written last (where it overlaps the vector before, it writes the
    // same bits), so nothing past the line is read or written.
    template <class Op>
    static void FinishLine(std::int16_t* line, const std::int16_t* multipliers, std::int32_t j, std::int32_t count,
                           const Op& op) {
        const std::int32_t last = count - N;
        const Vector tail = Apply(op, line + last, multipliers + last);
        for (; j < last; j += N) Store(line + j, Apply(op, line + j, multipliers + j));
        Store(line + last, tail);
    }
};

// Both weights at work: v' = ((v * k1) >> 16 + (x * k2) >> 16) << 2, with
// x = ((v * m) >> 16) << 2.
template <class Lanes>
struct Mix {
    using Vector = typename Lanes::Vector;
    static constexpr bool kReadsMultipliers = true;
    Vector w1, w2;  // k1 and k2 in every lane
    Vector operator()(Vector v, Vector m) const {
        const Vector x = Lanes::Times4(Lanes::MulHigh(v, m));
        return Lanes::Times4(Lanes::Add(Lanes::MulHigh(v, w1), Lanes::MulHigh(x, w2)));
    }
};

// The shortcuts (see blend_line.h): at full strength (weights
// kFullStrength, kernel `full`) v' = x; at zero strength (kZeroStrength,
// kernel `zero`) v' = v & ~3, the multipliers playing no part.
template <class Lanes, bool kFull>
struct Shortcut {
    using Vector = typename Lanes::Vector;
    static constexpr bool kReadsMultipliers = kFull;
    static constexpr BlendWeights kWeights = kFull ? kFullStrength : kZeroStrength;
    static constexpr BlendLineFn BlendKernels::*kKernel = kFull ? &BlendKernels::full : &BlendKernels::zero;
    Vector operator()(Vector v, Vector m) const {
        if constexpr (kFull) return Lanes::Times4(Lanes::MulHigh(v, m));
        else return Lanes::ClearLow2(v);
    }
};

template <class Lanes>
void BlendAny(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
              std::int16_t k2) {
    if constexpr (Lanes::kShortest > 0)
        if (count < Lanes::kShortest) return Lanes::Shorter().any(line, multipliers, count, k1, k2);
    Lanes::Blend(line, multipliers, count, Mix<Lanes>{Lanes::Splat(k1), Lanes::Splat(k2)});
}

// A shortcut ignores the weights it is passed, and passes its own on to
// the narrower path's same shortcut.
template <class Lanes, class Shortcut>
void BlendShortcut(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t,
                   std::int16_t) {
    constexpr BlendWeights w = Shortcut::kWeights;
    if constexpr (Lanes::kShortest > 0)
        if (count < Lanes::kShortest)
            return (Lanes::Shorter().*Shortcut::kKernel)(line, multipliers, count, w.k1, w.k2);
    Lanes::Blend(line, multipliers, count, Shortcut{});
}

template <class Lanes>
constexpr BlendKernels BlendKernelsWith() {
    return {BlendAny<Lanes>, BlendShortcut<Lanes, Shortcut<Lanes, true>>, BlendShortcut<Lanes, Shortcut<Lanes, false>>};
}
}  // namespace
