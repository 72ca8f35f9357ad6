// Eight pixels per step with SSSE3's byte shuffle and sign operations and
// SSE4.1's sign extension. The last width mod 8 pixels go through the scalar
// path, so nothing past the line is read.
#include "search/accumulate_luma_tmpl.h"

namespace {
struct Sse41Lanes : ScalarTail {
    using Vector = __m128i;

    static __m128i Load(const YcPixel* pixels) {
        const auto* p = reinterpret_cast<const __m128i*>(pixels);
        return GatherLumas(_mm_loadu_si128(p), _mm_loadu_si128(p + 1), _mm_loadu_si128(p + 2));
    }

    static __m128i Divide(__m128i v, __m128i multiplier, __m128i shift) { return DivideWithSign(v, multiplier, shift); }

    static void Add(std::int32_t* sums, __m128i q) {
        auto* s = reinterpret_cast<__m128i*>(sums);
        _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), _mm_cvtepi16_epi32(q)));
        _mm_storeu_si128(s + 1, _mm_add_epi32(_mm_loadu_si128(s + 1), _mm_cvtepi16_epi32(_mm_srli_si128(q, 8))));
    }
};
}  // namespace

void AccumulateLuma_sse41(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor) {
    AccumulateLumaWith<Sse41Lanes>(sums, line, width, divisor);
}
