// Thirty-two pixels per step with AVX-512BW. Pixels 0..31 are 96 components
// in three vectors a, b, c; the lumas are every third 16-bit lane: a holds
// those of pixels 0..10 (lanes 0, 3, .., 30), b of pixels 11..21 (lanes 1,
// 4, .., 31), c of pixels 22..31 (lanes 2, 5, .., 29). One two-source word
// permute gathers the first 22 from a and b, a masked one-source permute
// puts the last 10 from c over the rest. The last width mod 32 pixels are
// loaded and added under masks, which neither read nor write (nor fault on)
// anything past the line, so every line ends in vector code.
#include "search/accumulate_luma_tmpl.h"

namespace {
// The low n of 32 lanes; every lane for n >= 32, none for n <= 0 (the
// vectors of a tail that lie wholly past the line).
__mmask32 LowLanes(std::int32_t n) {
    if (n <= 0) return 0;
    return n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
}

// The 32 quotients of q as 32-bit lanes, low and high half. (The zero-masked
// forms with every lane kept are the plain instructions; GCC 12's headers of
// the unmasked forms draw a false warning of an uninitialised value.)
template <int half>
__m512i Widen(__m512i q) {
    return _mm512_maskz_cvtepi16_epi32(0xffff, _mm512_maskz_extracti64x4_epi64(0xff, q, half));
}

struct Avx512Lanes {
    using Vector = __m512i;

    // Lane i of the result takes lane 3i of a:b (i < 22), then of c (i >= 22).
    static __m512i Gather(__m512i a, __m512i b, __m512i c) {
        const __m512i from_ab = _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63, 60, 57, 54, 51, 48, 45, 42, 39,
                                                 36, 33, 30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0);
        const __m512i from_c = _mm512_set_epi16(29, 26, 23, 20, 17, 14, 11, 8, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        constexpr __mmask32 kLanesOfC = 0xffc00000u;
        return _mm512_mask_permutexvar_epi16(_mm512_permutex2var_epi16(a, from_ab, b), kLanesOfC, from_c, c);
    }

    static __m512i Load(const YcPixel* pixels) {
        const auto* p = reinterpret_cast<const std::int16_t*>(pixels);
        return Gather(_mm512_loadu_si512(p), _mm512_loadu_si512(p + 32), _mm512_loadu_si512(p + 64));
    }

    // The quotient of |v| (|-32768| is 32768 as an unsigned lane), then
    // negated where v is negative.
    static __m512i Divide(__m512i v, __m512i multiplier, __m128i shift) {
        const __m512i q = _mm512_srl_epi16(_mm512_mulhi_epu16(_mm512_abs_epi16(v), multiplier), shift);
        return _mm512_mask_sub_epi16(q, _mm512_movepi16_mask(v), _mm512_setzero_si512(), q);
    }

    static void Add(std::int32_t* sums, __m512i q) {
        _mm512_storeu_si512(sums, _mm512_add_epi32(_mm512_loadu_si512(sums), Widen<0>(q)));
        _mm512_storeu_si512(sums + 16, _mm512_add_epi32(_mm512_loadu_si512(sums + 16), Widen<1>(q)));
    }

    // 1..31 pixels under masks: only the low `count` of the 32 sums are read
    // and written, and only the line's own components loaded.
    template <class Quotient>
    static void Tail(std::int32_t* sums, const YcPixel* line, std::int32_t count, LumaDivisor,
                     const Quotient& quotient) {
        const std::int32_t components = 3 * count;
        const auto* p = reinterpret_cast<const std::int16_t*>(line);
        const __m512i a = _mm512_maskz_loadu_epi16(LowLanes(components), p);
        const __m512i b = _mm512_maskz_loadu_epi16(LowLanes(components - 32), p + 32);
        const __m512i c = _mm512_maskz_loadu_epi16(LowLanes(components - 64), p + 64);
        const __m512i q = quotient(Gather(a, b, c));
        const __mmask32 lanes = LowLanes(count);
        const auto low = static_cast<__mmask16>(lanes), high = static_cast<__mmask16>(lanes >> 16);
        _mm512_mask_storeu_epi32(sums, low, _mm512_add_epi32(_mm512_maskz_loadu_epi32(low, sums), Widen<0>(q)));
        _mm512_mask_storeu_epi32(sums + 16, high,
                                 _mm512_add_epi32(_mm512_maskz_loadu_epi32(high, sums + 16), Widen<1>(q)));
    }
};
}  // namespace

void AccumulateLuma_avx512(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor) {
    AccumulateLumaWith<Avx512Lanes>(sums, line, width, divisor);
}
