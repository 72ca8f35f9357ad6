#include <immintrin.h>

#include "bench/correction/load_store_pass.h"

// Two vectors per step, and the last count mod 32 components under a mask,
// as the AVX-512 blend walks a line.
void LoadStoreLine_avx512(std::int16_t* line, std::int32_t count) {
    std::int32_t j = 0;
    for (; j + 64 <= count; j += 64) {
        __m512i v0 = _mm512_loadu_si512(line + j);
        __m512i v1 = _mm512_loadu_si512(line + j + 32);
        asm volatile("" : "+v"(v0), "+v"(v1));  // keeps the compiler from dropping a store of what it just loaded
        _mm512_storeu_si512(line + j, v0);
        _mm512_storeu_si512(line + j + 32, v1);
    }
    for (; j < count; j += 32) {
        const __mmask32 lanes = count - j >= 32 ? ~__mmask32{0} : (__mmask32{1} << (count - j)) - 1;
        __m512i v = _mm512_maskz_loadu_epi16(lanes, line + j);
        asm volatile("" : "+v"(v));
        _mm512_mask_storeu_epi16(line + j, lanes, v);
    }
}
