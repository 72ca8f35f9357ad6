/*
 * Turns mask text into a feature word, turns a feature word back into names, and applies the mask
 * named by the environment through SetCpuFeatureMask. ParseCpuMask tries the fixed words first,
 * then the extension names in kExtensions' order, and falls back to ParseNumber. CpuFeatureNames
 * walks the same tables, extensions before traits, so names come out in path order.
 */
#include "cpu/feature_names.h"

#include <cstdlib>

#include "cpu/cpu_features.h"

namespace {
struct Named {
    const char* name;
    unsigned feature;
};
// In the order the paths build on each other.
constexpr Named kExtensions[] = {{"sse2", kCpuSse2}, {"sse41", kCpuSse41}, {"avx2", kCpuAvx2}, {"avx512", kCpuAvx512}};
constexpr Named kTraits[] = {{"slow-zmm-multiply", kCpuSlowZmmMultiply}};

// The text is copied into a std::string so that strtoull sees a NUL-terminated string. The empty
// check is needed because strtoull returns 0 with end at the start, which would pass. A leading
// minus is refused, since strtoull would negate the value. Values above 32 bits, such as
// "0x1ffffffff", are also refused.
bool ParseNumber(std::string_view text, unsigned& mask) {
    const std::string digits(text);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
    if (digits.empty() || digits[0] == '-' || *end != '\0' || value > 0xffffffffULL) return false;
    mask = static_cast<unsigned>(value);
    return true;
}
}  // namespace

bool ParseCpuMask(std::string_view text, unsigned& mask) {
    if (text == "all") {
        mask = ~0u;
        return true;
    }
    if (text == "c") {
        mask = 0;
        return true;
    }
    // Each name keeps its own bit and every earlier one: "sse41" gives 0x3 and "avx512" gives 0xF.
    // No name keeps kCpuSlowZmmMultiply, so only "all" or a number leaves that trait set.
    unsigned upto = 0;
    for (const Named& e : kExtensions) {
        upto |= e.feature;
        if (text == e.name) {
            mask = upto;
            return true;
        }
    }
    return ParseNumber(text, mask);
}

std::string CpuFeatureNames(unsigned features) {
    std::string names;
    auto add = [&](const Named& n) {
        if (!(features & n.feature)) return;
        if (!names.empty()) names += ' ';
        names += n.name;
    };
    for (const Named& e : kExtensions) add(e);
    for (const Named& t : kTraits) add(t);
    // "none" also covers features that have only bits outside both tables.
    return names.empty() ? "none" : names;
}

bool ApplyCpuMaskFromEnvironment(std::string& error) {
    const char* text = std::getenv("ZEPHO_CPU_MASK");
    if (text == nullptr) return true;
    unsigned mask = 0;
    // On failure the current mask is left as it was.
    if (!ParseCpuMask(text, mask)) {
        error = std::string("ZEPHO_CPU_MASK=") + text +
                " names no mask (c, sse2, sse41, avx2, avx512, all, or a number)";
        return false;
    }
    SetCpuFeatureMask(mask);
    return true;
}
