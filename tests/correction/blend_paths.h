// The blend paths this machine can run, for tests that check each of them.
#pragma once

#include <vector>

#include "correction/blend_line.h"
#include "cpu/cpu_features.h"

struct BlendPath {
    const char* name;
    const BlendKernels* kernels;
    unsigned mask;  // SetCpuFeatureMask(mask) makes ProcessFrame use this path
};

inline std::vector<BlendPath> RunnableBlendPaths() {
    std::vector<BlendPath> paths = {{"c", &kBlendKernels_c, 0u}};
    const unsigned cpu = CpuFeatures();
    if (cpu & kCpuSse2) paths.push_back({"sse2", &kBlendKernels_sse2, kCpuSse2});
    if (cpu & kCpuAvx2) paths.push_back({"avx2", &kBlendKernels_avx2, kCpuSse2 | kCpuAvx2});
    if (cpu & kCpuAvx512) paths.push_back({"avx512", &kBlendKernels_avx512, ~0u});
    return paths;
}

// A line's multiplier rows made from its gains, as ProcessFrame makes them:
// each pixel's gain, then 16384 for its two colour components. Both rows
// are exactly as long as `count` components need, so that a read past them
// shows under AddressSanitizer.
struct MultiplierRows {
    MultiplierRows(const std::vector<std::int16_t>& pixel_gains, std::int32_t count)
        : gains(pixel_gains.begin(), pixel_gains.begin() + (count + 2) / 3), components(count) {
        for (std::int32_t j = 0; j < count; ++j) components[j] = j % 3 == 0 ? gains[j / 3] : std::int16_t{16384};
    }
    LineMultipliers Rows() const { return {components.data(), gains.data()}; }
    std::vector<std::int16_t> gains, components;
};
