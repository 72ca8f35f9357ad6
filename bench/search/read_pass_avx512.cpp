/*
 * ORs every byte of lines first..last into one 512-bit accumulator. Each line's 6 * width bytes
 * are taken two full 64-byte loads per step, with the rest in masked 64-byte loads that touch
 * nothing past the line. SelectReadLines prefers this kernel, then AVX2's, and returns null
 * otherwise.
 */
#include <immintrin.h>

#include <cstddef>

#include "bench/search/read_pass.h"
#include "cpu/cpu_features.h"

// Two vectors per step, the rest of the line under a mask, as the AVX-512
// accumulation reads it.
std::uint32_t ReadLines_avx512(const YcPixel* frame, std::int32_t width, std::int32_t first, std::int32_t last,
                               std::int32_t pitch) {
    __m512i folded = _mm512_setzero_si512();
    const std::ptrdiff_t bytes = std::ptrdiff_t{width} * 6;
    for (std::int32_t y = first; y <= last; ++y) {
        const auto* line = reinterpret_cast<const unsigned char*>(frame + std::ptrdiff_t{y} * pitch);
        std::ptrdiff_t j = 0;
        for (; j + 128 <= bytes; j += 128)
            folded = _mm512_ternarylogic_epi64(folded, _mm512_loadu_si512(line + j), _mm512_loadu_si512(line + j + 64),
                                               0xfe);  // a | b | c
        for (; j < bytes; j += 64) {
            const std::ptrdiff_t rest = bytes - j;
            // For width 720 the line is 4320 bytes. The steps cover 33 * 128 = 4224 bytes, the
            // rest of 96 takes one full load, and the last 32 bytes load under the mask (1 << 32)
            // - 1.
            const __mmask64 lanes = rest >= 64 ? ~__mmask64{0} : (__mmask64{1} << rest) - 1;
            folded = _mm512_or_si512(folded, _mm512_maskz_loadu_epi8(lanes, line + j));
        }
    }
    // Bit i is set where byte lane i is nonzero, and the cast keeps only lanes 0..31.
    return static_cast<std::uint32_t>(_mm512_test_epi8_mask(folded, folded));
}

ReadLinesFn SelectReadLines(unsigned cpu_features) {
    if (cpu_features & kCpuAvx512) return ReadLines_avx512;
    if (cpu_features & kCpuAvx2) return ReadLines_avx2;
    return nullptr;
}
