#include "correction/process_frame.h"

#include <algorithm>
#include <cstddef>

#include "correction/blend_line.h"
#include "correction/column_gain_table.h"

namespace {
// One line's multipliers, laid out like a line of YcPixels: the column's gain
// for the luminance, 1.0 for both colour differences; and the gains alone,
// for the kernels that expand them themselves. Both as the table stands at
// the start of the frame.
alignas(64) constinit std::int16_t MultiplierRow[3 * kMaxColumns] = {};
alignas(64) constinit std::int16_t FrameGains[kMaxColumns] = {};

void BuildMultiplierRow(std::int32_t width) {
    for (std::int32_t i = 0; i < width; ++i) {
        FrameGains[i] = ColumnGainTable[i];
        MultiplierRow[3 * i] = ColumnGainTable[i];
        MultiplierRow[3 * i + 1] = kNeutralGain;
        MultiplierRow[3 * i + 2] = kNeutralGain;
    }
}
}  // namespace

std::int32_t ZEPHO_CDECL ProcessFrame(FilterTable* table, ProcessingRecord* record) {
    // Columns from 4096 on have no gain and are left as they are.
    const std::int32_t width = std::min(record->width, kMaxColumns);
    if (width <= 0 || record->height <= 0) return 1;
    BuildMultiplierRow(width);

    // The strength is the host's first track value, of which only the low
    // 16 bits count (WeightsForStrength narrows it).
    const BlendWeights w = WeightsForStrength(table->track_values[0]);

    // The kernel is chosen once per frame: at strengths 0 and 256 a shortcut.
    const BlendLineFn blend = KernelForLine(CurrentBlendTable(), w, 3 * width);
    auto* frame = reinterpret_cast<std::int16_t*>(record->frame);
    const std::ptrdiff_t line_step = std::ptrdiff_t{record->pitch} * 3;
    const LineMultipliers multipliers = {MultiplierRow, FrameGains};
    for (std::int32_t y = 0; y < record->height; ++y) blend(frame + y * line_step, multipliers, 3 * width, w.k1, w.k2);
    return 1;
}
