// The shape every subsystem's dispatch follows: one list of its paths, from
// the plain reference to the widest, each with its kernels and the CPU
// features it needs; and one table of the kernels it uses, filled from that
// list and the CPU's features the first time it is asked for. The tests,
// the fuzz targets and the benchmarks walk the same lists.
//
// The lists and tables (each table also as a pure function of the
// features, for the tests):
//   correction/blend_line.h   kBlendPaths       CurrentBlendTable()      ProcessFrame
//   search/accumulate_luma.h  kAccumulatePaths  CurrentAccumulateLuma()  EstimateColumnGains
//   tools/y4m/yc_convert.h    kYcPaths          CurrentYcConversion()    PlanesToYc, YcToPlanes
//
// The paths of a list share their body where they can: a template over the
// path's lanes (accumulate_luma_tmpl.h, blend_line_tmpl.h, RowKernels in
// yc_rows_simd.h), included by each path's file, which is compiled with
// that path's instruction set alone (zepho_path_sources, cmake/cpu_paths.cmake).
//
// Threads: the per-frame entry and the search keep their scratch (the
// multiplier row, the column sums) in module-wide buffers and use a CPU
// detected, and tables filled, on their first call. They therefore run on
// the host's one thread, one call at a time, as hosts call them. The lazy
// parts are safe even so: a table is filled into a copy and stored whole
// before the feature word it was filled for, which readers check first, so
// two threads that fill at once store the same kernels, and a reader never
// takes a table before its kernels. No lock and no locked instruction: on
// x86 these are plain moves.
#pragma once

#include <atomic>
#include <cstddef>

#include "cpu/cpu_features.h"

template <class Kernels>
struct CpuPath {
    const char* name;  // "c" for the scalar path, else the extension
    unsigned needs;    // the CpuFeature bits it uses (its fallbacks' too)
    Kernels kernels;
};

constexpr bool PathRuns(unsigned needs, unsigned features) { return (features & needs) == needs; }

// The widest path of `paths` that `features` allow; the first path, the
// scalar one, needs nothing.
template <class Kernels, std::size_t N>
const CpuPath<Kernels>& WidestPath(const CpuPath<Kernels> (&paths)[N], unsigned features) {
    std::size_t widest = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (PathRuns(paths[i].needs, features)) widest = i;
    return paths[widest];
}

// A table filled by `Fill(features)` for the current CpuFeatures(), and
// filled again only when the mask changes them.
template <class Table, Table (*Fill)(unsigned features)>
class DispatchTable {
public:
    const Table& Get() {
        // Bit 31 (never a feature) tells a filled table from the empty one.
        const unsigned key = CpuFeatures() | (1u << 31);
        if (filled_for_.load(std::memory_order_acquire) != key) {
            const Table table = Fill(key & ~(1u << 31));
            table_ = table;
            filled_for_.store(key, std::memory_order_release);
        }
        return table_;
    }

private:
    Table table_{};
    std::atomic<unsigned> filled_for_{0};
};
