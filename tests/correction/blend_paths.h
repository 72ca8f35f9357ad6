// The blend paths this machine can run, for tests that check each of them.
#pragma once

#include <vector>

#include "correction/blend_line.h"
#include "correction/cpu_features.h"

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
