// Eight components per step with SSE2's packed 16-bit operations. The host's
// buffer carries no alignment promise, so every access is unaligned, and
// nothing past the line is read or written: a line of 8 or more components
// ends with one vector laid over its last 8, whose result is worked out from
// the values before any store and written last (where it overlaps the step
// before, it writes the same bits). Only lines shorter than 8 components go
// through the reference.
#include <emmintrin.h>

#include "correction/blend_line_tmpl.h"

namespace {
template <class Op>
inline __m128i Apply(const Op& op, const std::int16_t* line, const std::int16_t* multipliers) {
    return op(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers)));
}

struct Sse2Lanes {
    using Vector = __m128i;
    static __m128i Splat(std::int16_t w) { return _mm_set1_epi16(w); }
    static __m128i MulHigh(__m128i p, __m128i q) { return _mm_mulhi_epi16(p, q); }
    static __m128i Times4(__m128i v) { return _mm_slli_epi16(v, 2); }
    static __m128i Add(__m128i p, __m128i q) { return _mm_add_epi16(p, q); }
    static __m128i ClearLow2(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(~3)); }

    static constexpr std::int32_t kShortest = 8;
    static const BlendKernels& Shorter() { return kBlendKernels_c; }

    // count >= 8.
    template <class Op>
    static void Blend(std::int16_t* line, LineMultipliers rows, std::int32_t count, const Op& op) {
        const std::int16_t* multipliers = rows.components;
        const std::int32_t last = count - 8;
        const __m128i tail = Apply(op, line + last, multipliers + last);
        for (std::int32_t j = 0; j < last; j += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j), Apply(op, line + j, multipliers + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + last), tail);
    }
};
}  // namespace

constinit const BlendKernels kBlendKernels_sse2 = BlendKernelsWith<Sse2Lanes>();
