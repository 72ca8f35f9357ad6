#include "tools/auto_search/luma_blocks.h"

#include <cstring>

namespace {
// Samples of one line as 16-bit values: 8-bit samples widened, deeper ones
// read as the little-endian words they are.
template <class Sample>
Sample SampleAt(const std::uint8_t* line, int x);
template <>
std::uint8_t SampleAt<std::uint8_t>(const std::uint8_t* line, int x) {
    return line[x];
}
template <>
std::uint16_t SampleAt<std::uint16_t>(const std::uint8_t* line, int x) {
    return std::uint16_t(line[2 * x] | (line[2 * x + 1] << 8));
}

// Sums the 16 lines of a block per column in `acc` (raw samples), counting
// those at or above `clip`. Plain loops the compiler vectorises; 8-bit
// samples add up in 16 bits (16 × 255 fits), deeper ones in 32.
template <class Sample, class Acc>
std::uint32_t SumBlock(const std::uint8_t* first_line, std::size_t line_bytes, int width, unsigned clip,
                       Acc* acc) {
    std::memset(acc, 0, sizeof(Acc) * std::size_t(width));
    std::uint32_t clipped = 0;
    for (int y = 0; y < kBlockLines; ++y) {
        const std::uint8_t* line = first_line + line_bytes * std::size_t(y);
        for (int x = 0; x < width; ++x) {
            const unsigned s = SampleAt<Sample>(line, x);
            acc[x] = Acc(acc[x] + s);
            clipped += s >= clip;
        }
    }
    return clipped;
}
}  // namespace

void ReduceLumaToBlocks(const LumaPlane& plane, std::uint16_t* sums, std::uint32_t* clipped) {
    const int width = plane.width, bits = plane.bits;
    const bool wide = bits > 8;
    const std::size_t line_bytes = std::size_t(width) * (wide ? 2 : 1);
    // A sample's host value: shifted up to 12 bits, or rounded down to them.
    const int up = bits <= 12 ? 12 - bits : 0;
    const int down = bits > 12 ? bits - 12 : 0;
    const unsigned clip = bits <= 12 ? unsigned(kClippedLevel) >> up : unsigned(kClippedLevel) << down;
    static thread_local std::uint32_t acc[4096];
    static thread_local std::uint16_t acc8[4096];
    for (int b = 0; b < BlockCount(plane.height); ++b) {
        const std::uint8_t* first = plane.samples + line_bytes * std::size_t(b) * kBlockLines;
        std::uint16_t* out = sums + std::size_t(b) * width;
        if (!wide) {
            clipped[b] = SumBlock<std::uint8_t>(first, line_bytes, width, clip, acc8);
            for (int x = 0; x < width; ++x) out[x] = std::uint16_t(acc8[x] << 4);
            continue;
        }
        clipped[b] = SumBlock<std::uint16_t>(first, line_bytes, width, clip, acc);
        if (down == 0) {
            for (int x = 0; x < width; ++x) out[x] = std::uint16_t(acc[x] << up);
        } else {
            // Rounding the sum rather than each sample: within 8 of the sum
            // of the rounded samples, far below what the analysis resolves.
            const std::uint32_t half = (1u << down) >> 1;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = (acc[x] + half) >> down;
                out[x] = std::uint16_t(v > 65535 ? 65535 : v);
            }
        }
    }
}
