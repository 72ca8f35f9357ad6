// The inner loop of the frame correction: one line of 16-bit components, each
// with its own multiplier, blended in place.
//
// For every component v with multiplier m, all in signed 16-bit lanes:
//   h = (v * m) >> 16         high product, rounding toward minus infinity
//   x = h << 2                the corrected value, wrapping
//   b = (v * k1) >> 16        weight of the uncorrected value
//   a = (x * k2) >> 16        weight of the corrected value
//   v' = (b + a) << 2         wrapping
// Every path below gives the same bits as the reference BlendLine_c.
#pragma once

#include <cstdint>

#include "cpu/dispatch.h"

// A line's multipliers in two forms, of which each kernel reads one:
// component j meets components[j], and gains[i] = components[3i] is the
// gain of pixel i, its colour components meeting 16384. The gains are 8
// bytes in 24, and a kernel that expands them in its registers leaves more
// of the first-level cache to the line.
struct LineMultipliers {
    const std::int16_t* components;  // count entries
    const std::int16_t* gains;       // (count + 2) / 3 entries
};

using BlendLineFn = void (*)(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
                             std::int16_t k2);

void BlendLine_c(std::int16_t* line, LineMultipliers multipliers, std::int32_t count, std::int16_t k1,
                 std::int16_t k2);
// The reference reads only the component row, so that is all it needs.
inline void BlendLine_c(std::int16_t* line, const std::int16_t* multipliers, std::int32_t count, std::int16_t k1,
                        std::int16_t k2) {
    BlendLine_c(line, LineMultipliers{multipliers, nullptr}, count, k1, k2);
}

// The two weights for a strength track value; only its low 16 bits count.
// k1 = (256 - s) * 64 and k2 = s * 64, both wrapped to 16 bits: for s in
// 0..256 they lie in 0..16384 and add up to 16384.
struct BlendWeights {
    std::int16_t k1;  // weight of the uncorrected value
    std::int16_t k2;  // weight of the corrected value
};
BlendWeights WeightsForStrength(std::int32_t track_value);

inline constexpr BlendWeights kFullStrength = {0, 16384};  // strength 256
inline constexpr BlendWeights kZeroStrength = {16384, 0};  // strength 0

// The kernels of one path. `any` blends with the weights it is given; the
// two shortcuts give the same bits as `any` for their own weights only, and
// ignore the weights they are passed:
//
// Full strength (k1 = 0, k2 = 16384): v' = x, the corrected value.
//   b = (v * 0) >> 16 = 0. x = 4h wrapped is 4h - 65536t for an integer t,
//   a multiple of 4, so a = (x * 16384) >> 16 = floor(x / 4) = x / 4 exactly.
//   r = b + a = x / 4, which lies in -8192..8191, and 4r = x: no wrap.
//   One multiplication and one shift instead of three and two.
//
// Zero strength (k1 = 16384, k2 = 0): v' = v with its two low bits cleared.
//   a = (x * 0) >> 16 = 0, whatever the multiplier; b = (v * 16384) >> 16 =
//   floor(v / 4), in -8192..8191. r = floor(v / 4) and 4r = v - (v mod 4),
//   with v mod 4 in 0..3: in two's complement that is v & ~3. No
//   multiplication at all, and the multipliers are not read.
struct BlendKernels {
    BlendLineFn any;
    BlendLineFn full;  // only for kFullStrength
    BlendLineFn zero;  // only for kZeroStrength
};
extern const BlendKernels kBlendKernels_c;  // the reference for all three
extern const BlendKernels kBlendKernels_sse2;
extern const BlendKernels kBlendKernels_avx2;
extern const BlendKernels kBlendKernels_avx512;

// The kernel of `kernels` for the weights w: a shortcut where one applies.
BlendLineFn KernelForWeights(const BlendKernels& kernels, BlendWeights w);

// The longest line (in components) whose component row stays in the
// first-level cache beside the line; past it the AVX2 kernels make the
// multipliers from the gains instead of reading the row.
inline constexpr std::int32_t kRowInCache = 8192;

// The paths, from the reference to the widest (see cpu/dispatch.h).
using BlendPath = CpuPath<const BlendKernels*>;
inline constexpr BlendPath kBlendPaths[] = {
    {"c", 0u, &kBlendKernels_c},
    {"sse2", kCpuSse2, &kBlendKernels_sse2},
    {"avx2", kCpuSse2 | kCpuAvx2, &kBlendKernels_avx2},  // lines under 16 components go to SSE2
    {"avx512", kCpuAvx512, &kBlendKernels_avx512},
};

// The kernels ProcessFrame uses: the widest path's, except that with
// kCpuSlowZmmMultiply the blend with both weights of a line whose row stays
// in the cache comes from the path below AVX-512. There AVX-512 does the
// three multiplications per 64 bytes at AVX2's pace and adds a permute per
// vector to make the multipliers, where AVX2 reads them from the row.
// Measured on an Intel Xeon (Sapphire Rapids), ProcessFrame in place, the
// fastest of 100 runs: at strength 200 AVX2 took 0.85 to 0.92 of AVX-512's
// time at 720x480 and 1920x1080 (0.83 to 0.91 in the 32-bit build under
// Wine), while at 3840x2160, where AVX2 makes its multipliers from the
// gains too, AVX-512 took 0.54 to 0.84 of AVX2's. At strengths 0 and 256
// (one multiplication or none) the two are within 3 % of each other at
// the smaller sizes, and AVX-512 is ahead at 3840x2160.
struct BlendTable {
    BlendKernels kernels;
    BlendLineFn any_row_in_cache;  // in place of kernels.any up to kRowInCache components
};

// The table for the given features: a pure function, for the tests.
BlendTable BlendTableFor(unsigned cpu_features);

// The table for CpuFeatures(), filled on first use.
const BlendTable& CurrentBlendTable();

// The table's kernel for lines of `count` components at the weights w.
BlendLineFn KernelForLine(const BlendTable& table, BlendWeights w, std::int32_t count);
