// The blend table: the kernels it holds for made-up features (the widest
// path they allow, and the rule for cores that multiply 512 bits slowly),
// for this CPU under the mask that forces each path, and the kernel it
// gives a line.
#include <gtest/gtest.h>

#include <string>

#include "tests/correction/blend_paths.h"

namespace {
// The path whose kernels these are, by name.
std::string PathOf(const BlendKernels& k) {
    for (const BlendPath& path : kBlendPaths)
        if (k.any == path.kernels->any && k.full == path.kernels->full && k.zero == path.kernels->zero)
            return path.name;
    return "a mix";
}

std::string PathOfAny(BlendLineFn any) {
    for (const BlendPath& path : kBlendPaths)
        if (any == path.kernels->any) return path.name;
    return "none";
}

TEST(BlendTable, HoldsTheWidestPathTheFeaturesAllow) {
    struct Case {
        unsigned features;
        const char* kernels;           // any, full and zero
        const char* any_row_in_cache;  // the blend with both weights of lines up to kRowInCache
    };
    constexpr unsigned kSlow = kCpuSlowZmmMultiply;
    constexpr Case kCases[] = {
        {0u, "c", "c"},
        {kCpuSse41, "c", "c"},
        {kCpuSse2, "sse2", "sse2"},
        {kCpuAvx2, "c", "c"},  // the AVX2 kernels hand short lines to SSE2
        {kCpuSse2 | kCpuAvx2, "avx2", "avx2"},
        {kCpuSse2 | kCpuAvx2 | kSlow, "avx2", "avx2"},
        {kCpuSse2 | kCpuAvx2 | kCpuAvx512, "avx512", "avx512"},
        {kCpuAvx512, "avx512", "avx512"},
        {kCpuSse2 | kCpuSse41 | kCpuAvx2 | kCpuAvx512 | kSlow, "avx512", "avx2"},
        {kCpuSse2 | kCpuAvx512 | kSlow, "avx512", "sse2"},
        {~0u, "avx512", "avx2"},
    };
    for (const Case& c : kCases) {
        const BlendTable table = BlendTableFor(c.features);
        EXPECT_EQ(PathOf(table.kernels), c.kernels) << CpuFeatureNames(c.features);
        EXPECT_EQ(PathOfAny(table.any_row_in_cache), c.any_row_in_cache) << CpuFeatureNames(c.features);
    }
}

TEST(BlendTable, GivesEachLineItsKernel) {
    const BlendTable table = {kBlendKernels_avx512, kBlendKernels_avx2.any};
    struct Case {
        std::int32_t strength, count;
        BlendLineFn expected;
    };
    const Case cases[] = {
        {200, 3, kBlendKernels_avx2.any},
        {200, kRowInCache, kBlendKernels_avx2.any},
        {200, kRowInCache + 1, kBlendKernels_avx512.any},
        {1, 3 * 4096, kBlendKernels_avx512.any},
        {256, 3, kBlendKernels_avx512.full},
        {65792, 3 * 4096, kBlendKernels_avx512.full},
        {0, 3, kBlendKernels_avx512.zero},
        {0, 3 * 4096, kBlendKernels_avx512.zero},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KernelForLine(table, WeightsForStrength(c.strength), c.count), c.expected)
            << "strength " << c.strength << ", count " << c.count;
}

struct BlendTableForced : PathTest<BlendPath> {};
INSTANTIATE_TEST_SUITE_P(BlendPaths, BlendTableForced, ::testing::ValuesIn(kBlendPaths), PathName<BlendPath>);

TEST_P(BlendTableForced, HoldsThePathItsMaskForces) {
    const ScopedCpuMask forced(GetParam().needs);
    const BlendTable& table = CurrentBlendTable();
    EXPECT_EQ(PathOf(table.kernels), GetParam().name);
    EXPECT_EQ(PathOfAny(table.any_row_in_cache), GetParam().name);
}

TEST(BlendTable, FilledAgainWhenTheMaskChanges) {
    const BlendTable before = CurrentBlendTable();
    {
        const ScopedCpuMask none(0u);
        EXPECT_EQ(PathOf(CurrentBlendTable().kernels), "c");
    }
    const BlendTable after = CurrentBlendTable();
    EXPECT_EQ(PathOf(after.kernels), PathOf(before.kernels));
    EXPECT_EQ(after.any_row_in_cache, before.any_row_in_cache);
    EXPECT_EQ(PathOf(after.kernels), PathOf(BlendTableFor(CpuFeatures()).kernels));
}
}  // namespace
