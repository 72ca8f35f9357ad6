// The inner loop of the gain estimation: add every pixel's luminance ÷ N to
// its column's sum, for one line of YcPixels. The colour components are
// never used. Sums wrap at 32 bits rather than overflow.
//
// AccumulateLuma_div is the reference, one signed division per pixel; every
// other path gives the same sums for every input (see luma_divisor.h).
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"
#include "host_api/host_records.h"
#include "search/luma_divisor.h"

using AccumulateLumaFn = void (*)(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);

void AccumulateLuma_div(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);
void AccumulateLuma_c(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);
void AccumulateLuma_sse2(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);
void AccumulateLuma_sse41(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);
void AccumulateLuma_avx2(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);
void AccumulateLuma_avx512(std::int32_t* sums, const YcPixel* line, std::int32_t width, LumaDivisor divisor);

// The paths, from the scalar one to the widest (see cpu/dispatch.h). The
// widest is the fastest on every CPU measured (AMD Zen 4; an Intel Xeon,
// where AVX-512 took 0.95 to 0.75 of AVX2's time, memory aside).
using AccumulatePath = CpuPath<AccumulateLumaFn>;
inline constexpr AccumulatePath kAccumulatePaths[] = {
    {"c", 0u, AccumulateLuma_c},
    {"sse2", kCpuSse2, AccumulateLuma_sse2},
    {"sse41", kCpuSse41, AccumulateLuma_sse41},
    {"avx2", kCpuAvx2, AccumulateLuma_avx2},
    {"avx512", kCpuAvx512, AccumulateLuma_avx512},
};

// The table (one kernel) for the given features, and for CpuFeatures(),
// filled on first use.
AccumulateLumaFn AccumulateLumaFor(unsigned cpu_features);
AccumulateLumaFn CurrentAccumulateLuma();
