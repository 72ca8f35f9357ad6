// What every SIMD path of the blend does to a vector of components, and its
// three kernels, written once over the path's lanes and included by each
// path's file, which is compiled with that path's instruction set (the
// anonymous namespace gives every path its own copy). Lanes holds, for its
// vector of signed 16-bit lanes:
//
//   Vector           the vector type
//   Splat(w)         w in every lane
//   MulHigh(p, q)    (p * q) >> 16 lane by lane, rounding toward minus infinity
//   Times4(v)        v << 2, wrapping
//   Add(p, q)        p + q, wrapping
//   ClearLow2(v)     v & ~3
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

#include "correction/blend_line.h"

namespace {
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

// Full strength: v' = x (see blend_line.h). The shortcut of the weights
// kFullStrength, kernel `full` of a path.
template <class Lanes>
struct Full {
    using Vector = typename Lanes::Vector;
    static constexpr bool kReadsMultipliers = true;
    static constexpr BlendWeights kWeights = kFullStrength;
    static constexpr BlendLineFn BlendKernels::*kKernel = &BlendKernels::full;
    Vector operator()(Vector v, Vector m) const { return Lanes::Times4(Lanes::MulHigh(v, m)); }
};

// Zero strength: v' = v & ~3 (see blend_line.h); the multipliers play no
// part. The shortcut of the weights kZeroStrength, kernel `zero` of a path.
template <class Lanes>
struct Zero {
    using Vector = typename Lanes::Vector;
    static constexpr bool kReadsMultipliers = false;
    static constexpr BlendWeights kWeights = kZeroStrength;
    static constexpr BlendLineFn BlendKernels::*kKernel = &BlendKernels::zero;
    Vector operator()(Vector v, Vector) const { return Lanes::ClearLow2(v); }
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
    return {BlendAny<Lanes>, BlendShortcut<Lanes, Full<Lanes>>, BlendShortcut<Lanes, Zero<Lanes>>};
}
}  // namespace
