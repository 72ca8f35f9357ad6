#include "cpu/cpu_features.h"

#include <cpuid.h>

namespace {
// Bit 31 marks the features as read; until then the word is 0, so loading the
// module runs no detection.
constexpr unsigned kDetected = 1u << 31;
constinit unsigned detectedFeatures = 0;
constinit unsigned featureMask = ~0u;

// The state components the OS saves on a context switch (XCR0): bit 1 the
// XMM registers, bit 2 the upper halves of the YMM registers, bits 5 to 7
// the opmask registers, the upper halves of ZMM0-15 and ZMM16-31.
constexpr unsigned kXcr0Ymm = 0x06u;
constexpr unsigned kXcr0Zmm = 0xe6u;

unsigned ReadXcr0() {
    unsigned eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return eax;
}

unsigned DetectFeatures() {
    unsigned eax, ebx, ecx, edx;
    unsigned features = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    if (edx & bit_SSE2) features |= kCpuSse2;
    if (ecx & bit_SSE4_1) features |= kCpuSse41;
    // XGETBV exists only where the OS has enabled it (OSXSAVE).
    const unsigned xcr0 = (ecx & bit_OSXSAVE) ? ReadXcr0() : 0u;
    const bool avx = (ecx & bit_AVX) && (xcr0 & kXcr0Ymm) == kXcr0Ymm;
    if (!avx || !__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return features;
    if (ebx & bit_AVX2) features |= kCpuAvx2;
    const bool zmm = (xcr0 & kXcr0Zmm) == kXcr0Zmm;
    if (zmm && (features & kCpuAvx2) && (ebx & bit_AVX512F) && (ebx & bit_AVX512BW)) features |= kCpuAvx512;
    return features;
}
}  // namespace

unsigned CpuFeatures() {
    if (!(detectedFeatures & kDetected)) detectedFeatures = DetectFeatures() | kDetected;
    return detectedFeatures & featureMask & ~kDetected;
}

void SetCpuFeatureMask(unsigned mask) { featureMask = mask; }
