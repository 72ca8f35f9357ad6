// The one pass over a frame that the analysis makes: every 16 lines of the
// luma plane are summed per column, at full column resolution, in the
// host's 12-bit scale (white 4080 at every depth), and the samples at or
// above the 8-bit level 254 (clipped white) are counted per block.
#pragma once

#include <cstdint>

#include "tools/auto_search/auto_search.h"

inline constexpr int kBlockLines = 16;
// Host-scale level of a clipped sample: 8-bit 254 and above.
inline constexpr int kClippedLevel = 254 * 16;

// Blocks of a frame `height` lines high: the full blocks only.
inline int BlockCount(int height) { return height / kBlockLines; }

// sums[b * width + x]: the sum of column x over lines 16b .. 16b + 15 in host
// scale (at most 16 × 4095, so it fits 16 bits); clipped[b]: how many samples
// of block b are clipped. `plane` is width × height samples at plane.bits.
void ReduceLumaToBlocks(const LumaPlane& plane, std::uint16_t* sums, std::uint32_t* clipped);
