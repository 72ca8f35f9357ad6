// Eight components per step with SSE2's packed 16-bit operations. The host's
// buffer carries no alignment promise, so every access is unaligned, and
// nothing past the line is read or written: a line of 8 or more components
// ends with one vector laid over its last 8, whose result is worked out from
// the values before any store and written last (where it overlaps the step
// before, it writes the same bits). Only lines shorter than 8 components go
// through the reference. The sum b + a stays within 16 bits (see
// blend_line_c.cpp), so the plain wrapping addition gives the same bits as a
// saturating one and issues on more ports.
#include <emmintrin.h>

#include "correction/blend_line.h"

namespace {
// What each kernel does to 8 components v with multipliers m; k1 and k2 are
// the weights it stands for, for the short lines left to the reference.
struct Mix {
    std::int16_t k1, k2;
    __m128i w1 = _mm_set1_epi16(k1), w2 = _mm_set1_epi16(k2);
    __m128i operator()(__m128i v, __m128i m) const {
        const __m128i x = _mm_slli_epi16(_mm_mulhi_epi16(v, m), 2);
        const __m128i r = _mm_add_epi16(_mm_mulhi_epi16(v, w1), _mm_mulhi_epi16(x, w2));
        return _mm_slli_epi16(r, 2);
    }
};

struct Full {
    std::int16_t k1 = kFullStrength.k1, k2 = kFullStrength.k2;
    __m128i operator()(__m128i v, __m128i m) const { return _mm_slli_epi16(_mm_mulhi_epi16(v, m), 2); }
};

struct Zero {
    std::int16_t k1 = kZeroStrength.k1, k2 = kZeroStrength.k2;
    __m128i operator()(__m128i v, __m128i) const { return _mm_and_si128(v, _mm_set1_epi16(~3)); }
};

template <class Op>
inline __m128i Apply(const Op& op, const std::int16_t* line, const std::int16_t* multipliers) {
    return op(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers)));
}

template <class Op>
void Blend(std::int16_t* line, LineMultipliers rows, std::int32_t count, const Op& op) {
    if (count < 8) return BlendLine_c(line, rows, count, op.k1, op.k2);
    const std::int16_t* multipliers = rows.components;
    const std::int32_t last = count - 8;
    const __m128i tail = Apply(op, line + last, multipliers + last);
    for (std::int32_t j = 0; j < last; j += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j), Apply(op, line + j, multipliers + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line + last), tail);
}

void BlendAny(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
              std::int16_t k2) {
    Blend(line, multipliers, count, Mix{k1, k2});
}

void BlendFull(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t,
               std::int16_t) {
    Blend(line, multipliers, count, Full{});
}

void BlendZero(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t,
               std::int16_t) {
    Blend(line, multipliers, count, Zero{});
}
}  // namespace

constinit const BlendKernels kBlendKernels_sse2 = {BlendAny, BlendFull, BlendZero};
