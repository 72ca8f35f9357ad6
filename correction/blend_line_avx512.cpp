// Thirty-two components per vector with AVX-512BW, two vectors per step so
// that the two dependency chains overlap. The last count mod 32 components
// are loaded and stored under a mask, which neither reads nor writes (nor
// faults on) the lanes past the line, so every line ends in vector code.
// The 32-bit build has only 8 vector registers: a step of the general
// kernel needs both weights, two lines and their products, and the
// multipliers are taken straight from memory by the multiplication.
#include <immintrin.h>

#include "correction/blend_line.h"

namespace {
// What each kernel does to 32 components v with multipliers m.
struct Mix {
    __m512i w1, w2;
    __m512i operator()(__m512i v, __m512i m) const {
        const __m512i x = _mm512_slli_epi16(_mm512_mulhi_epi16(v, m), 2);
        const __m512i r = _mm512_add_epi16(_mm512_mulhi_epi16(v, w1), _mm512_mulhi_epi16(x, w2));
        return _mm512_slli_epi16(r, 2);
    }
};

struct Full {
    __m512i operator()(__m512i v, __m512i m) const { return _mm512_slli_epi16(_mm512_mulhi_epi16(v, m), 2); }
};

struct Zero {
    __m512i operator()(__m512i v, __m512i) const { return _mm512_and_si512(v, _mm512_set1_epi16(~3)); }
};

inline __m512i Load(const std::int16_t* p) { return _mm512_loadu_si512(p); }
inline void Store(std::int16_t* p, __m512i value) { _mm512_storeu_si512(p, value); }

template <class Op>
void Blend(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, const Op& op) {
    std::int32_t j = 0;
    for (; j + 64 <= count; j += 64) {
        const __m512i r0 = op(Load(line + j), Load(multipliers + j));
        const __m512i r1 = op(Load(line + j + 32), Load(multipliers + j + 32));
        Store(line + j, r0);
        Store(line + j + 32, r1);
    }
    if (j + 32 <= count) {
        Store(line + j, op(Load(line + j), Load(multipliers + j)));
        j += 32;
    }
    if (j < count) {
        const __mmask32 lanes = (__mmask32{1} << (count - j)) - 1;  // count - j is 1..31
        const __m512i v = _mm512_maskz_loadu_epi16(lanes, line + j);
        const __m512i m = _mm512_maskz_loadu_epi16(lanes, multipliers + j);
        _mm512_mask_storeu_epi16(line + j, lanes, op(v, m));
    }
}

void BlendAny(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, std::int16_t k1,
              std::int16_t k2) {
    Blend(line, multipliers, count, Mix{_mm512_set1_epi16(k1), _mm512_set1_epi16(k2)});
}

void BlendFull(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, std::int16_t,
               std::int16_t) {
    Blend(line, multipliers, count, Full{});
}

void BlendZero(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, std::int16_t,
               std::int16_t) {
    Blend(line, multipliers, count, Zero{});
}
}  // namespace

constinit const BlendKernels kBlendKernels_avx512 = {BlendAny, BlendFull, BlendZero};
