// The lines a search reads: the dialog's first and last line taken in
// either order and kept within the frame. A range wholly above or below the
// frame, or a frame without lines, leaves no lines. Header-only and portable:
// the plug-in's search button and the reference host's measures of the same
// range use it alike.
#pragma once

#include <cstdint>

struct SearchLines {
    std::int32_t first = 0;
    std::int32_t count = 0;  // 0: nothing to measure
    std::int32_t last() const { return first + count - 1; }
};

constexpr SearchLines LinesToSearch(std::int32_t first, std::int32_t last, std::int32_t height) {
    if (first > last) {
        const std::int32_t t = first;
        first = last;
        last = t;
    }
    if (first < 0) first = 0;
    if (last > height - 1) last = height - 1;
    if (first > last) return {};
    return {first, last - first + 1};
}
