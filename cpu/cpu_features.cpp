#include "cpu/cpu_features.h"

#include <cpuid.h>

#include <atomic>

namespace {
// Bit 31 marks the features as read; until then the word is 0, so loading
// the module runs no detection. Relaxed loads and stores of a word compile to
// plain moves: no lock, no dynamic initialiser.
constexpr unsigned kDetected = 1u << 31;
constinit std::atomic<unsigned> detectedFeatures{0};
constinit std::atomic<unsigned> featureMask{~0u};

// The state components the OS saves on a context switch (XCR0): bit 1 the
// XMM registers, bit 2 the upper halves of the YMM registers, bits 5 to 7
// the opmask registers, the upper halves of ZMM0-15 and ZMM16-31.
constexpr unsigned kXcr0Ymm = 0x06u;
constexpr unsigned kXcr0Zmm = 0xe6u;

// "GenuineIntel" as leaf 0 returns it in EBX, EDX, ECX.
constexpr unsigned kIntel[3] = {0x756e6547u, 0x49656e69u, 0x6c65746eu};

unsigned ReadXcr0() {
    unsigned eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return eax;
}

CpuidWords ReadCpuid() {
    CpuidWords words{};
    unsigned eax, ebx, ecx, edx;
    // 0 also where the CPU has no CPUID at all.
    words.max_leaf = __get_cpuid_max(0, nullptr);
    if (words.max_leaf < 1) return words;
    __cpuid(0, eax, words.vendor[0], words.vendor[2], words.vendor[1]);
    __cpuid(1, eax, ebx, words.leaf1_ecx, words.leaf1_edx);
    if (words.max_leaf >= 7) __cpuid_count(7, 0, eax, words.leaf7_ebx, ecx, edx);
    // XGETBV exists only where the OS has enabled it (OSXSAVE).
    if (words.leaf1_ecx & bit_OSXSAVE) words.xcr0 = ReadXcr0();
    return words;
}

bool IsIntel(const CpuidWords& words) {
    return words.vendor[0] == kIntel[0] && words.vendor[1] == kIntel[1] && words.vendor[2] == kIntel[2];
}

unsigned Detected() {
    unsigned detected = detectedFeatures.load(std::memory_order_relaxed);
    if (!(detected & kDetected)) {
        // Racing first callers compute and store the same word.
        detected = FeaturesFromCpuid(ReadCpuid()) | kDetected;
        detectedFeatures.store(detected, std::memory_order_relaxed);
    }
    return detected & ~kDetected;
}
}  // namespace

unsigned FeaturesFromCpuid(const CpuidWords& words) {
    if (words.max_leaf < 1) return 0;
    unsigned features = 0;
    if (words.leaf1_edx & bit_SSE2) features |= kCpuSse2;
    if (words.leaf1_ecx & bit_SSE4_1) features |= kCpuSse41;
    const unsigned xcr0 = (words.leaf1_ecx & bit_OSXSAVE) ? words.xcr0 : 0u;
    const bool avx = (words.leaf1_ecx & bit_AVX) && (xcr0 & kXcr0Ymm) == kXcr0Ymm;
    if (!avx || words.max_leaf < 7) return features;
    const unsigned ebx = words.leaf7_ebx;
    if (ebx & bit_AVX2) features |= kCpuAvx2;
    const bool zmm = (xcr0 & kXcr0Zmm) == kXcr0Zmm;
    if (zmm && (features & kCpuAvx2) && (ebx & bit_AVX512F) && (ebx & bit_AVX512BW)) {
        features |= kCpuAvx512;
        if (IsIntel(words)) features |= kCpuSlowZmmMultiply;
    }
    return features;
}

unsigned CpuFeatures() { return Detected() & featureMask.load(std::memory_order_relaxed); }

unsigned DetectedCpuFeatures() { return Detected(); }

void SetCpuFeatureMask(unsigned mask) { featureMask.store(mask, std::memory_order_relaxed); }

unsigned CpuFeatureMask() { return featureMask.load(std::memory_order_relaxed); }
