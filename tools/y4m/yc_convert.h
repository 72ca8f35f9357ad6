// The paths of the planes <-> YcPixel conversion. Every path gives the same
// bits as the reference (the _c pair), which applies y4m.h's rule sample by
// sample and block by block. The SSE4.1 path scales pieces of rows in 16-bit
// lanes and interleaves or splits the three components with word blends and
// byte shuffles (yc_rows_simd.h); the AVX2 path does the same with the scaling in
// the same registers, up to 12 bits.
#pragma once

#include <cstdint>
#include <span>

#include "cpu/dispatch.h"
#include "host_api/host_records.h"
#include "tools/y4m/y4m.h"

using PlanesToYcFn = void (*)(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame,
                              int pitch);
using YcToPlanesFn = void (*)(const Y4mFormat& format, const YcPixel* frame, int pitch,
                              std::span<std::uint8_t> planes);

void PlanesToYc_c(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch);
void YcToPlanes_c(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes);
void PlanesToYc_sse41(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch);
void YcToPlanes_sse41(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes);
void PlanesToYc_avx2(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch);
void YcToPlanes_avx2(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes);

struct YcConversion {
    PlanesToYcFn planes_to_yc;
    YcToPlanesFn yc_to_planes;
    bool operator==(const YcConversion&) const = default;
};

// The paths, from the reference to the widest (see cpu/dispatch.h).
using YcPath = CpuPath<YcConversion>;
inline constexpr YcPath kYcPaths[] = {
    {"c", 0u, {PlanesToYc_c, YcToPlanes_c}},
    {"sse41", kCpuSse41, {PlanesToYc_sse41, YcToPlanes_sse41}},
    {"avx2", kCpuAvx2, {PlanesToYc_avx2, YcToPlanes_avx2}},
};

// The table for the given features, and for CpuFeatures(), filled on
// first use; PlanesToYc and YcToPlanes (y4m.h) call through it.
YcConversion YcConversionFor(unsigned cpu_features);
const YcConversion& CurrentYcConversion();
