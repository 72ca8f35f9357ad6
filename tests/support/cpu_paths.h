// Tests over a path list (see cpu/dispatch.h): one case per path, named
// after it, and skipped with the reason where this CPU or the feature mask
// (ZEPHO_CPU_MASK) leaves the path out. Instantiate them under a name that
// ends in "Paths", so that test_main.cpp lists the paths that ran:
//
//   struct BlendLineCases : PathTest<BlendPath> {};
//   INSTANTIATE_TEST_SUITE_P(BlendPaths, BlendLineCases, ::testing::ValuesIn(kBlendPaths), PathName);
//   TEST_P(BlendLineCases, X) { ... GetParam().kernels ... }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "cpu/cpu_features.h"
#include "cpu/dispatch.h"
#include "cpu/feature_names.h"

// Why a path that needs `needs` cannot run here, or "" when it can.
inline std::string WhyPathCannotRun(unsigned needs) {
    const unsigned absent = needs & ~DetectedCpuFeatures();
    if (absent) return "this CPU has no " + CpuFeatureNames(absent);
    const unsigned masked = needs & ~CpuFeatures();
    if (masked) return "ZEPHO_CPU_MASK leaves out " + CpuFeatureNames(masked);
    return "";
}

#define SKIP_UNLESS_PATH_RUNS(path)                                                        \
    do {                                                                                   \
        if (const std::string why = WhyPathCannotRun((path).needs); !why.empty()) GTEST_SKIP() << why; \
    } while (0)

// A case of a table filled for made-up features: the path it must hold.
struct TableCase {
    unsigned features;
    const char* path;
};

// The name of the path of `paths` whose kernels a table holds, or "none".
template <class Kernels, std::size_t N>
std::string PathHolding(const CpuPath<Kernels> (&paths)[N], const Kernels& table) {
    for (const CpuPath<Kernels>& path : paths)
        if (path.kernels == table) return path.name;
    return "none";
}

template <class Path>
std::string PathName(const ::testing::TestParamInfo<Path>& info) {
    return info.param.name;
}

// Sets the feature mask for its lifetime and restores the one before.
class ScopedCpuMask {
public:
    explicit ScopedCpuMask(unsigned mask) : saved_(CpuFeatureMask()) { SetCpuFeatureMask(mask); }
    ~ScopedCpuMask() { SetCpuFeatureMask(saved_); }
    ScopedCpuMask(const ScopedCpuMask&) = delete;
    ScopedCpuMask& operator=(const ScopedCpuMask&) = delete;

private:
    unsigned saved_;
};

// A test over a path list whose cases skip where their path cannot run.
template <class Path>
class PathTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override { SKIP_UNLESS_PATH_RUNS(this->GetParam()); }
};
