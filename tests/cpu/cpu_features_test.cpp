// FeaturesFromCpuid on made-up CPUID and XCR0 words: an extension counts
// only where the CPU has it and the OS saves its registers. The bits are
// written out here from the processor manuals, not taken from <cpuid.h>.
#include "cpu/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cpu/feature_names.h"

namespace {
// Leaf 1 EDX and ECX, leaf 7 EBX.
constexpr unsigned kSse2 = 1u << 26;     // EDX
constexpr unsigned kSse41 = 1u << 19;    // ECX
constexpr unsigned kOsxsave = 1u << 27;  // ECX: the OS has enabled XGETBV
constexpr unsigned kAvx = 1u << 28;      // ECX
constexpr unsigned kAvx2 = 1u << 5;
// Leaf 7 EBX bits. AVX-512 counts only with both F and BW: the "AVX-512F without BW" case expects
// no more than AVX2.
constexpr unsigned kAvx512f = 1u << 16;
constexpr unsigned kAvx512bw = 1u << 30;
// XCR0: x87 | XMM | YMM, and with opmask, ZMM0-15 upper halves, ZMM16-31.
constexpr unsigned kSavesYmm = 0x07;
// Bits 0-2 plus 5 (opmask), 6 and 7 (ZMM16-31). The cases 0x67 and 0xc7 each drop one of bits 7
// and 5, and either loss keeps AVX-512 out.
constexpr unsigned kSavesZmm = 0xe7;

// Copies exactly 12 bytes of `vendor` with no terminator, so every name passed must have at least
// 12 characters. All fields not set here stay zero.
CpuidWords Words(const char* vendor, unsigned max_leaf, unsigned ecx, unsigned edx, unsigned leaf7_ebx,
                 unsigned xcr0) {
    CpuidWords words{};
    words.max_leaf = max_leaf;
    // Leaf 0 spells the vendor in EBX, EDX, ECX, four characters each.
    std::memcpy(words.vendor, vendor, 12);
    words.leaf1_ecx = ecx;
    words.leaf1_edx = edx;
    words.leaf7_ebx = leaf7_ebx;
    words.xcr0 = xcr0;
    return words;
}

// These are result flags from cpu_features.h, while kSse2, kAvx and the like above are raw CPUID
// bits. The two kinds are not interchangeable.
constexpr unsigned kSse = kCpuSse2 | kCpuSse41;
constexpr unsigned kUpToAvx2 = kSse | kCpuAvx2;
constexpr unsigned kUpToAvx512 = kUpToAvx2 | kCpuAvx512;
// AVX as the OS enables it. Cases that drop kOsxsave show that AVX2 is refused even when XCR0
// claims YMM, because XCR0 cannot be read without OSXSAVE.
constexpr unsigned kAvxOn = kSse41 | kOsxsave | kAvx;

TEST(CpuFeatures, ExtensionsCountOnlyWhereTheOsSavesTheirRegisters) {
    struct Case {
        const char* name;
        CpuidWords words;
        unsigned expected;
    };
    const Case cases[] = {
        {"no CPUID leaf 1", Words("GenuineIntel", 0, kAvxOn, kSse2, kAvx2, kSavesZmm), 0},
        {"SSE2 alone", Words("AuthenticAMD", 1, 0, kSse2, 0, 0), kCpuSse2},
        {"SSE4.1, no AVX", Words("AuthenticAMD", 7, kSse41, kSse2, kAvx2, kSavesYmm), kSse},
        {"AVX2, YMM saved", Words("AuthenticAMD", 7, kAvxOn, kSse2, kAvx2, kSavesYmm), kUpToAvx2},
        {"AVX2, OSXSAVE off", Words("AuthenticAMD", 7, kSse41 | kAvx, kSse2, kAvx2, kSavesYmm), kSse},
        {"AVX2, XCR0 without YMM", Words("AuthenticAMD", 7, kAvxOn, kSse2, kAvx2, 0x03), kSse},
        {"AVX2, XCR0 without XMM", Words("AuthenticAMD", 7, kAvxOn, kSse2, kAvx2, 0x05), kSse},
        {"AVX2 without leaf 7", Words("AuthenticAMD", 6, kAvxOn, kSse2, kAvx2, kSavesYmm), kSse},
        {"AVX-512, ZMM saved", Words("AuthenticAMD", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, kSavesZmm),
         kUpToAvx512},
        {"AVX-512, XCR0 only YMM", Words("AuthenticAMD", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, kSavesYmm),
         kUpToAvx2},
        {"AVX-512, XCR0 without ZMM16-31",
         Words("AuthenticAMD", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, 0x67), kUpToAvx2},
        {"AVX-512, XCR0 without opmask",
         Words("AuthenticAMD", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, 0xc7), kUpToAvx2},
        {"AVX-512F without BW", Words("AuthenticAMD", 13, kAvxOn, kSse2, kAvx2 | kAvx512f, kSavesZmm), kUpToAvx2},
        {"AVX-512, ZMM saved, OSXSAVE off",
         Words("AuthenticAMD", 13, kSse41 | kAvx, kSse2, kAvx2 | kAvx512f | kAvx512bw, kSavesZmm), kSse},
        // Intel's cores multiply 512 bits at half the 256-bit rate.
        {"AVX-512 on Intel", Words("GenuineIntel", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, kSavesZmm),
         kUpToAvx512 | kCpuSlowZmmMultiply},
        {"AVX-512 on Intel, XCR0 only YMM",
         Words("GenuineIntel", 13, kAvxOn, kSse2, kAvx2 | kAvx512f | kAvx512bw, kSavesYmm), kUpToAvx2},
        {"AVX2 on Intel", Words("GenuineIntel", 13, kAvxOn, kSse2, kAvx2, kSavesYmm), kUpToAvx2},
    };
    // Comparing the names rather than the bits makes a failure print which features differ.
    for (const Case& c : cases)
        EXPECT_EQ(CpuFeatureNames(FeaturesFromCpuid(c.words)), CpuFeatureNames(c.expected)) << c.name;
}

// This machine's answer beside the compiler's own check, which also asks
// whether the OS saves the registers.
TEST(CpuFeatures, ThisCpuAsTheCompilerSeesIt) {
    __builtin_cpu_init();
    unsigned expected = 0;
    if (__builtin_cpu_supports("sse2")) expected |= kCpuSse2;
    if (__builtin_cpu_supports("sse4.1")) expected |= kCpuSse41;
    if (__builtin_cpu_supports("avx2")) expected |= kCpuAvx2;
    // Built the same way as the case table: AVX-512 only on top of AVX2 and with both F and BW.
    if ((expected & kCpuAvx2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        expected |= kCpuAvx512;
    // The slow-multiply trait depends on the vendor, and the builtins have no equivalent, so it is
    // cleared before comparing.
    EXPECT_EQ(CpuFeatureNames(DetectedCpuFeatures() & ~kCpuSlowZmmMultiply), CpuFeatureNames(expected));
}

TEST(CpuFeatures, TheMaskClearsFeatures) {
    // The mask is process-wide state that later tests read. The EXPECTs below do not return early,
    // so the restore at the end always runs.
    const unsigned saved = CpuFeatureMask();
    SetCpuFeatureMask(kCpuSse2 | kCpuAvx2);
    // CpuFeatures() is the detected set ANDed with the mask. Mask bits the CPU lacks add nothing.
    EXPECT_EQ(CpuFeatures(), DetectedCpuFeatures() & (kCpuSse2 | kCpuAvx2));
    SetCpuFeatureMask(0);
    EXPECT_EQ(CpuFeatures(), 0u);
    SetCpuFeatureMask(saved);
}

TEST(CpuFeatures, MasksByName) {
    struct Case {
        const char* text;
        bool valid;
        unsigned mask;
    };
    // A name turns on its extension and every one below it. "c" turns on none. Numbers may be
    // decimal or 0x hex and must fit 32 bits.
    constexpr Case kCases[] = {
        {"c", true, 0u},
        {"sse2", true, kCpuSse2},
        {"sse41", true, kCpuSse2 | kCpuSse41},
        {"avx2", true, kCpuSse2 | kCpuSse41 | kCpuAvx2},
        {"avx512", true, kCpuSse2 | kCpuSse41 | kCpuAvx2 | kCpuAvx512},  // without the trait: AVX-512 throughout
        {"all", true, ~0u},
        {"5", true, 5u},
        {"0x1f", true, 0x1fu},
        {"0xffffffff", true, ~0u},
        {"", false, 0u},
        {"avx", false, 0u},
        {"AVX2", false, 0u},
        {"-1", false, 0u},
        {"7x", false, 0u},
        {"0x100000000", false, 0u},
    };
    for (const Case& c : kCases) {
        // The value is preset so a valid parse that never writes `mask` is caught. After a refused
        // parse `mask` is not checked.
        unsigned mask = 12345u;
        EXPECT_EQ(ParseCpuMask(c.text, mask), c.valid) << '"' << c.text << '"';
        if (c.valid) {
            EXPECT_EQ(mask, c.mask) << '"' << c.text << '"';
        }
    }
}

TEST(CpuFeatures, Names) {
    EXPECT_EQ(CpuFeatureNames(0), "none");
    // Set flags are joined by single spaces, and an empty set reads "none".
    EXPECT_EQ(CpuFeatureNames(kCpuSse2 | kCpuAvx512 | kCpuSlowZmmMultiply), "sse2 avx512 slow-zmm-multiply");
}
}  // namespace
