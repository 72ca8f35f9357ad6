// The one pass over a frame that the analysis makes: every 16 lines of the
// luma plane are summed per column, at full column resolution, in the
// host's 12-bit scale (white 4080 at every depth), and the samples at or
// above the 8-bit level 254 (clipped white) are counted per block. For the
// frames it learns from, every 4 lines are also kept summed per column (the
// rows): fine enough to follow the picture up and down.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/auto_search/auto_search.h"
#include "tools/y4m/y4m.h"

inline constexpr int kBlockLines = 16;
inline constexpr int kRowLines = 4;
inline constexpr int kRowsPerBlock = kBlockLines / kRowLines;
// Host-scale level of a clipped sample: 8-bit 254 and above.
inline constexpr int kClippedLevel = 254 << ShiftUp(8);

// Blocks of a frame `height` lines high: the full blocks only.
inline int BlockCount(int height) { return height / kBlockLines; }

// What one frame is reduced to, for its full blocks (lines 0 .. 16 × blocks − 1).
struct LumaReduction {
    // [b * width + x]: column x summed over lines 16b .. 16b + 15 in host
    // scale (at most 16 × 4095, so it fits 16 bits).
    std::uint16_t* sums;
    std::uint32_t* clipped;      // [b]: how many samples of block b are clipped
    float* line_means;           // [y]: line y's mean, host scale
    std::uint16_t* line_clipped;  // [y]: how many of its samples are clipped
    // [r * width + x]: column x summed over lines 4r .. 4r + 3 of the full
    // blocks, host scale (at most 4 × 4095); null where not wanted.
    std::uint16_t* rows = nullptr;
};

// `plane` is width × height samples at plane.bits, width at most 4096.
void ReduceLumaToBlocks(const LumaPlane& plane, const LumaReduction& out);

// One frame as the analysis keeps it: its reduction, owned.
struct ReducedFrame {
    int frame = 0;
    std::vector<std::uint16_t> sums;     // [block * width + x]
    std::vector<std::uint32_t> clipped;  // [block]
    std::vector<float> line_means;       // [line], host scale
    std::vector<std::uint16_t> line_clipped;
    std::vector<std::uint16_t> rows;  // [row * width + x]; empty but for the frames learnt from
};

// The frame reduced, its rows kept when `rows` is true.
ReducedFrame ReduceFrame(const LumaPlane& plane, int frame, bool rows);
