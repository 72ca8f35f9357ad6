// Which SIMD extensions the fast paths may use: read once from CPUID and
// XCR0, less what a mask forces off.
#pragma once

enum CpuFeature : unsigned {
    kCpuSse2 = 1u << 0,
    kCpuSse41 = 1u << 1,
    kCpuAvx2 = 1u << 2,    // only when the OS also saves the YMM registers
    kCpuAvx512 = 1u << 3,  // AVX-512 F and BW, only when the OS also saves the opmask and ZMM registers
    // Not an extension but a trait of the cores, which the tables follow
    // (see correction/blend_line.h): a 512-bit multiplication goes to one
    // port where 256-bit ones go to two (Intel's cores with AVX-512), so
    // per byte AVX-512 multiplies no faster than AVX2. Set only with
    // kCpuAvx512.
    kCpuSlowZmmMultiply = 1u << 4,
};

// What CPUID and XGETBV report, the words the features are read from.
struct CpuidWords {
    unsigned max_leaf;                          // leaf 0, EAX
    unsigned vendor[3];                         // leaf 0, EBX EDX ECX: "GenuineIntel" and so on
    unsigned leaf1_ecx, leaf1_edx;              // leaf 1
    unsigned leaf7_ebx;                         // leaf 7 subleaf 0, when max_leaf >= 7
    unsigned xcr0;                              // XCR0, meaningful only with OSXSAVE (leaf 1 ECX bit 27)
};

// The features those words allow. An extension whose registers the OS does
// not save on a context switch (XCR0) counts as absent, whatever CPUID says.
unsigned FeaturesFromCpuid(const CpuidWords& words);

// The features of this CPU, less those cleared by SetCpuFeatureMask. Read
// from the CPU on the first call (see cpu/dispatch.h on threads).
unsigned CpuFeatures();

// This CPU's features, whatever the mask.
unsigned DetectedCpuFeatures();

// Limits the features the dispatch tables may use, so that tests and
// benchmarks can run every path on any machine. ~0u allows everything
// detected; a path's own features force that path.
void SetCpuFeatureMask(unsigned mask);
unsigned CpuFeatureMask();
