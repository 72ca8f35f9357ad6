// Sixteen components per vector with AVX2, two vectors per step so that the
// two dependency chains overlap. A line of 16 or more components ends with
// one vector laid over its last 16, worked out from the values before any
// store and written last (where it overlaps, it writes the same bits); a
// shorter line goes to the SSE2 kernels. The sum b + a stays within 16 bits
// (see blend_line_c.cpp), so the plain wrapping addition, which can issue on
// one more port than the saturating one, gives the same bits.
#include <immintrin.h>

#include "correction/blend_line.h"

namespace {
// What each kernel does to 16 components v with multipliers m.
struct Mix {
    __m256i w1, w2;
    __m256i operator()(__m256i v, __m256i m) const {
        const __m256i x = _mm256_slli_epi16(_mm256_mulhi_epi16(v, m), 2);
        const __m256i r = _mm256_add_epi16(_mm256_mulhi_epi16(v, w1), _mm256_mulhi_epi16(x, w2));
        return _mm256_slli_epi16(r, 2);
    }
};

struct Full {
    __m256i operator()(__m256i v, __m256i m) const { return _mm256_slli_epi16(_mm256_mulhi_epi16(v, m), 2); }
};

struct Zero {
    __m256i operator()(__m256i v, __m256i) const { return _mm256_and_si256(v, _mm256_set1_epi16(~3)); }
};

template <class Op>
inline __m256i Apply(const Op& op, const std::int16_t* line, const std::int16_t* multipliers) {
    return op(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line)),
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers)));
}

inline void Store(std::int16_t* line, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line), value);
}

// count >= 16.
template <class Op>
void Blend(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, const Op& op) {
    const std::int32_t last = count - 16;
    const __m256i tail = Apply(op, line + last, multipliers + last);
    std::int32_t j = 0;
    for (; j + 32 <= last; j += 32) {
        const __m256i r0 = Apply(op, line + j, multipliers + j);
        const __m256i r1 = Apply(op, line + j + 16, multipliers + j + 16);
        Store(line + j, r0);
        Store(line + j + 16, r1);
    }
    for (; j < last; j += 16) Store(line + j, Apply(op, line + j, multipliers + j));
    Store(line + last, tail);
}

void BlendAny(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
              std::int16_t k2) {
    if (count < 16) return kBlendKernels_sse2.any(line, multipliers, count, k1, k2);
    Blend(line, multipliers.components, count, Mix{_mm256_set1_epi16(k1), _mm256_set1_epi16(k2)});
}

void BlendFull(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
               std::int16_t k2) {
    if (count < 16) return kBlendKernels_sse2.full(line, multipliers, count, k1, k2);
    Blend(line, multipliers.components, count, Full{});
}

void BlendZero(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
               std::int16_t k2) {
    if (count < 16) return kBlendKernels_sse2.zero(line, multipliers, count, k1, k2);
    Blend(line, multipliers.components, count, Zero{});
}
}  // namespace

constinit const BlendKernels kBlendKernels_avx2 = {BlendAny, BlendFull, BlendZero};
