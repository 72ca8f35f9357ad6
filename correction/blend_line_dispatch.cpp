#include "correction/blend_line.h"
#include "cpu/cpu_features.h"

constinit const BlendKernels kBlendKernels_c = {BlendLine_c, BlendLine_c, BlendLine_c};

const BlendKernels& SelectBlendKernels(unsigned cpu_features) {
    if (cpu_features & kCpuAvx512) return kBlendKernels_avx512;
    if (cpu_features & kCpuAvx2) return kBlendKernels_avx2;
    if (cpu_features & kCpuSse2) return kBlendKernels_sse2;
    return kBlendKernels_c;
}

BlendLineFn KernelForWeights(const BlendKernels& kernels, BlendWeights w) {
    if (w.k1 == kFullStrength.k1 && w.k2 == kFullStrength.k2) return kernels.full;
    if (w.k1 == kZeroStrength.k1 && w.k2 == kZeroStrength.k2) return kernels.zero;
    return kernels.any;
}

BlendWeights WeightsForStrength(std::int32_t track_value) {
    const auto s = static_cast<std::int16_t>(track_value);
    return {static_cast<std::int16_t>((256 - s) * 64), static_cast<std::int16_t>(s * 64)};
}
