#include "cpu/cpu_features.h"
#include "tools/y4m/yc_convert.h"

YcConversion SelectYcConversion(unsigned cpu_features) {
    if (cpu_features & kCpuAvx2) return {"avx2", PlanesToYc_avx2, YcToPlanes_avx2};
    if (cpu_features & kCpuSse41) return {"sse41", PlanesToYc_sse41, YcToPlanes_sse41};
    return {"c", PlanesToYc_c, YcToPlanes_c};
}
