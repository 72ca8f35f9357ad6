/*
 * Picks the widest luminance-sum path that the CPU features allow, and returns the table's current
 * kernel.
 */
#include "search/accumulate_luma.h"

namespace {
constinit DispatchTable<AccumulateLumaFn, AccumulateLumaFor> accumulateTable;
}

AccumulateLumaFn AccumulateLumaFor(unsigned cpu_features) {
    return WidestPath(kAccumulatePaths, cpu_features).kernels;
}

AccumulateLumaFn CurrentAccumulateLuma() { return accumulateTable.Get(); }
