/*
 * Chooses the widest line pass the CPU allows and runs it in place over each line of a frame, as
 * the speed limit for the correction.
 */
#include "bench/correction/load_store_pass.h"

#include <algorithm>
#include <cstddef>

#include "correction/column_gain_table.h"
#include "cpu/cpu_features.h"

LoadStoreLineFn SelectLoadStoreLine(unsigned cpu_features) {
    if (cpu_features & kCpuAvx512) return LoadStoreLine_avx512;
    return (cpu_features & kCpuAvx2) ? LoadStoreLine_avx2 : LoadStoreLine_sse2;
}

std::int32_t ZEPHO_CDECL LoadStoreFrame(FilterTable*, ProcessingRecord* record) {
    const std::int32_t width = std::min(record->width, kMaxColumns);
    if (width <= 0 || record->height <= 0) return 1;
    const LoadStoreLineFn pass = SelectLoadStoreLine(CpuFeatures());
    auto* frame = reinterpret_cast<std::int16_t*>(record->frame);
    // Pitch counts pixels of three 16-bit components, so a pitch of 1920 steps 5760 components per
    // line.
    const std::ptrdiff_t line_step = std::ptrdiff_t{record->pitch} * 3;
    for (std::int32_t y = 0; y < record->height; ++y) pass(frame + y * line_step, 3 * width);
    return 1;
}
