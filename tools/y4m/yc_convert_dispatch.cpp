/*
 * Maps CPU feature bits to the widest allowed path's conversion, and serves the table's choice.
 */
#include "tools/y4m/yc_convert.h"

namespace {
constinit DispatchTable<YcConversion, YcConversionFor> ycTable;
}

YcConversion YcConversionFor(unsigned cpu_features) { return WidestPath(kYcPaths, cpu_features).kernels; }

const YcConversion& CurrentYcConversion() { return ycTable.Get(); }
