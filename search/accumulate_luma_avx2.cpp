// Sixteen pixels per step with AVX2. The byte shuffle works within each
// 128-bit half, so each half of the three vectors is loaded with the same
// part of eight pixels: the low halves from pixels 0..7, the high halves
// from pixels 8..15; the shuffles of the SSE4.1 path then give y0..y7 in the
// low half and y8..y15 in the high half. The last width mod 16 pixels go
// through the scalar path, so nothing past the line is read.

#include "search/accumulate_luma_tmpl.h"

namespace {
struct Avx2Lanes : ScalarTail {
    using Vector = __m256i;

    static __m256i LoadHalves(const __m128i* low, const __m128i* high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(low)), _mm_loadu_si128(high), 1);
    }

    // The low halves from pixels 0..7, the high halves from pixels 8..15.
    static __m256i Load(const YcPixel* pixels) {
        const auto* p = reinterpret_cast<const __m128i*>(pixels);  // 8 pixels are 3 vectors
        return GatherLumas(LoadHalves(p, p + 3), LoadHalves(p + 1, p + 4), LoadHalves(p + 2, p + 5));
    }

    static __m256i Divide(__m256i v, __m256i multiplier, __m128i shift) { return DivideWithSign(v, multiplier, shift); }

    static void Add(std::int32_t* sums, __m256i q) {
        auto* s = reinterpret_cast<__m256i*>(sums);
        const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(q));
        const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(q, 1));
        _mm256_storeu_si256(s, _mm256_add_epi32(_mm256_loadu_si256(s), low));
        _mm256_storeu_si256(s + 1, _mm256_add_epi32(_mm256_loadu_si256(s + 1), high));
    }
};
}  // namespace

void AccumulateLuma_avx2(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor) {
    AccumulateLumaWith<Avx2Lanes>(sums, line, width, divisor);
}
