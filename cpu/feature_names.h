// The CPU features by name: for messages, and for ZEPHO_CPU_MASK, the
// environment variable that forces the feature mask for a whole run of the
// tests or a benchmark, so that one machine can run them once per path:
//   ZEPHO_CPU_MASK=sse2 ctest --test-dir build/native
// Not part of the plug-in, which reads no environment.
#pragma once

#include <string>
#include <string_view>

// A mask from its text: a name stands for that extension and every one
// before it, as the paths need them ("c" for none, "sse2", "sse41",
// "avx2", "avx512"; "all" for ~0u), or a number, decimal or 0x-hexadecimal,
// is the mask itself. False for anything else.
bool ParseCpuMask(std::string_view text, unsigned& mask);

// The names of the features in `features`, separated by spaces ("none"
// for none).
std::string CpuFeatureNames(unsigned features);

// Applies ZEPHO_CPU_MASK when it is set. False, with a message, when it
// names no mask: a run would not be what was asked for.
bool ApplyCpuMaskFromEnvironment(std::string& error);
