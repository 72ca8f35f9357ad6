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

// The kernels of the fastest path the given CPU features allow (see
// cpu_features.h).
const BlendKernels& SelectBlendKernels(unsigned cpu_features);
