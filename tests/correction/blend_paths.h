// What the tests of the blend paths share: one case per path of
// kBlendPaths (tests/support/cpu_paths.h), and multiplier rows.
#pragma once

#include <vector>

#include "correction/blend_line.h"
#include "correction/column_gain_table.h"
#include "tests/support/cpu_paths.h"

// A line's multiplier rows made from its gains, as ProcessFrame makes them:
// each pixel's gain, then 16384 for its two colour components. Both rows
// are exactly as long as `count` components need, so that a read past them
// shows under AddressSanitizer.
struct MultiplierRows {
    MultiplierRows(const std::vector<std::int16_t>& pixel_gains, std::int32_t count)
        : gains(pixel_gains.begin(), pixel_gains.begin() + (count + 2) / 3), components(count) {
        for (std::int32_t j = 0; j < count; ++j) components[j] = j % 3 == 0 ? gains[j / 3] : std::int16_t{16384};
    }
    LineMultipliers Rows() const { return {components.data(), gains.data()}; }
    std::vector<std::int16_t> gains, components;
};

// Puts the gain table back as it was before the test.
class KeepsGainTable {
protected:
    KeepsGainTable() : saved_(ColumnGainTable) {}
    ~KeepsGainTable() { ColumnGainTable = saved_; }
    GainRow saved_;
};
