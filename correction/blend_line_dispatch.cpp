/*
 * Picks the blend kernels. BlendTableFor takes the widest path the features allow. When
 * kCpuSlowZmmMultiply comes with AVX-512, it uses the next narrower path's any kernel for lines
 * whose row stays in the cache. CurrentBlendTable computes this once for CpuFeatures().
 * KernelForLine sends the two exact weight pairs to their shortcuts and other weights by line
 * length.
 */
#include "correction/blend_line.h"

// BlendLine_c works from the weights it is passed, so it serves as all three kernels.
constinit const BlendKernels kBlendKernels_c = {BlendLine_c, BlendLine_c, BlendLine_c};

namespace {
constinit DispatchTable<BlendTable, BlendTableFor> blendTable;
}

BlendTable BlendTableFor(unsigned cpu_features) {
    const BlendKernels& widest = *WidestPath(kBlendPaths, cpu_features).kernels;
    BlendTable table = {widest, widest.any};
    if ((cpu_features & kCpuSlowZmmMultiply) && &widest == &kBlendKernels_avx512)
        table.any_row_in_cache = WidestPath(kBlendPaths, cpu_features & ~kCpuAvx512).kernels->any;
    return table;
}

const BlendTable& CurrentBlendTable() { return blendTable.Get(); }

namespace {
bool Same(BlendWeights a, BlendWeights b) { return a.k1 == b.k1 && a.k2 == b.k2; }
}  // namespace

BlendLineFn KernelForWeights(const BlendKernels& kernels, BlendWeights w) {
    if (Same(w, kFullStrength)) return kernels.full;
    if (Same(w, kZeroStrength)) return kernels.zero;
    return kernels.any;
}

BlendLineFn KernelForLine(const BlendTable& table, BlendWeights w, std::int32_t count) {
    if (Same(w, kFullStrength) || Same(w, kZeroStrength)) return KernelForWeights(table.kernels, w);
    // 8192 components uses any_row_in_cache, while 8193 uses the widest path's any.
    return count <= kRowInCache ? table.any_row_in_cache : table.kernels.any;
}

BlendWeights WeightsForStrength(std::int32_t track_value) {
    // Track 200 gives k1 = 56 * 64 = 3584 and k2 = 12800. Track 65736 gives the same, since only
    // the low 16 bits count.
    const auto s = static_cast<std::int16_t>(track_value);
    return {static_cast<std::int16_t>((256 - s) * 64), static_cast<std::int16_t>(s * 64)};
}
