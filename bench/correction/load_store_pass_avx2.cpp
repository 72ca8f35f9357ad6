/*
 * The AVX2 load/store pass: the shared template moves 16 components per 256-bit vector.
 */
#include <immintrin.h>

#include "bench/correction/load_store_pass_tmpl.h"

namespace {
struct Avx2Lanes {
    static constexpr std::int32_t kComponents = 16;
    static __m256i Load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Fewer than 16 left go to the SSE2 pass, so 13 become one 8-wide vector and 5 single
    // components.
    static void Tail(std::int16_t* line, std::int32_t count) { LoadStoreLine_sse2(line, count); }
};
}  // namespace

void LoadStoreLine_avx2(std::int16_t* line, std::int32_t count) { LoadStoreLineWith<Avx2Lanes>(line, count); }
