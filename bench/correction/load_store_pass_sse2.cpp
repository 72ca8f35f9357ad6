/*
 * The SSE2 load/store pass, 8 components per 128-bit vector through the shared template, finishing
 * with single components.
 */
#include <emmintrin.h>

#include "bench/correction/load_store_pass_tmpl.h"

namespace {
struct Sse2Lanes {
    static constexpr std::int32_t kComponents = 8;
    static __m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void Tail(std::int16_t* line, std::int32_t count) {
        // Through a volatile pointer each leftover component is really read and written back, not
        // dropped as a no-op.
        for (volatile std::int16_t* p = line; p < line + count; ++p) *p = *p;
    }
};
}  // namespace

void LoadStoreLine_sse2(std::int16_t* line, std::int32_t count) { LoadStoreLineWith<Sse2Lanes>(line, count); }
