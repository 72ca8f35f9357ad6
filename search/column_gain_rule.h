// Which columns the gain estimation measures, its target, and when a
// column's gain is left at 1.0: the one statement of the rule, used by the
// estimation and by the reference host's search report, which counts the
// columns left at 1.0 and why. Header-only and portable.
#pragma once

#include <cstdint>

#include "correction/column_gain_table.h"

inline constexpr std::int32_t kMinAverage = 16;  // a column averaging below it keeps 1.0
inline constexpr std::int32_t kMaxGain = 32737;  // a larger quotient becomes 1.0

// Only the first 4096 columns are measured and written.
constexpr std::int32_t MeasuredColumns(std::int32_t width) { return width < kMaxColumns ? width : kMaxColumns; }

// A column counts towards the target when its average lies above a quarter
// of the largest average (the largest of the averages and 0).
constexpr bool CountsTowardsTarget(std::int32_t average, std::int32_t largest) { return average > largest / 4; }

// The target, the mean of the counted columns' averages (truncated), in
// units of 1/16384. Every average is at most 32767, so for at most 4096
// columns `sum` and the result fit in 32 bits.
constexpr std::int32_t ScaledTarget(std::int32_t sum, std::int32_t count) { return sum / count * 16384; }

enum class ColumnOutcome { measured, below_min_average, above_max_gain };

constexpr ColumnOutcome ColumnOutcomeFor(std::int32_t scaled_target, std::int32_t average) {
    if (average < kMinAverage) return ColumnOutcome::below_min_average;
    if (scaled_target / average > kMaxGain) return ColumnOutcome::above_max_gain;
    return ColumnOutcome::measured;
}

// The column's gain: target ÷ average, or 1.0 where the rule leaves it.
constexpr std::int16_t ColumnGain(std::int32_t scaled_target, std::int32_t average) {
    if (ColumnOutcomeFor(scaled_target, average) != ColumnOutcome::measured) return kNeutralGain;
    return static_cast<std::int16_t>(scaled_target / average);
}
