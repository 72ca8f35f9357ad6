#include "tools/auto_search/luma_blocks.h"

#include <algorithm>
#include <cmath>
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

// Sums the 16 lines of a block per column in `acc` (raw samples, none read
// above `top`), and each line's samples and those at or above `clip`. Plain
// loops the compiler vectorises; samples of up to 12 bits add up in 16 bits
// (16 × 4095 fits), deeper ones in 32.
template <class Sample, class Acc>
void SumBlock(const std::uint8_t* first_line, std::size_t line_bytes, int width, unsigned clip, unsigned top,
              Acc* acc, std::uint64_t* line_sums, std::uint16_t* line_clipped) {
    std::memset(acc, 0, sizeof(Acc) * std::size_t(width));
    for (int y = 0; y < kBlockLines; ++y) {
        const std::uint8_t* line = first_line + line_bytes * std::size_t(y);
        std::uint32_t sum = 0, clipped = 0;
        for (int x = 0; x < width; ++x) {
            const unsigned s = std::min(SampleAt<Sample>(line, x), Sample(top));
            acc[x] = Acc(acc[x] + s);
            sum += s;
            clipped += s >= clip;
        }
        line_sums[y] = sum;
        line_clipped[y] = std::uint16_t(clipped);
    }
}
}  // namespace

void ReduceLumaToBlocks(const LumaPlane& plane, const LumaReduction& out) {
    const int width = plane.width, bits = plane.bits;
    const bool wide = bits > 8;
    const std::size_t line_bytes = std::size_t(width) * (wide ? 2 : 1);
    // A sample's host value: shifted up to 12 bits, or rounded down to them.
    const int up = bits <= 12 ? 12 - bits : 0;
    const int down = bits > 12 ? bits - 12 : 0;
    const double to_host = std::ldexp(1.0, up - down);
    const unsigned clip = bits <= 12 ? unsigned(kClippedLevel) >> up : unsigned(kClippedLevel) << down;
    static thread_local std::uint32_t acc[4096];    // 13 to 16 bits
    static thread_local std::uint16_t acc16[4096];  // up to 12 bits: 16 × 4095 fits
    std::uint64_t line_sums[kBlockLines];
    for (int b = 0; b < BlockCount(plane.height); ++b) {
        const std::uint8_t* first = plane.samples + line_bytes * std::size_t(b) * kBlockLines;
        std::uint16_t* sums = out.sums + std::size_t(b) * width;
        std::uint16_t* line_clipped = out.line_clipped + std::size_t(b) * kBlockLines;
        if (!wide) {
            SumBlock<std::uint8_t>(first, line_bytes, width, clip, 255, acc16, line_sums, line_clipped);
            for (int x = 0; x < width; ++x) sums[x] = std::uint16_t(acc16[x] << 4);
        } else if (bits <= 12) {
            // A word above 2^bits − 1 reads as 2^bits − 1, as the host reads
            // it; 16 samples of 12 bits still add up in 16 bits.
            SumBlock<std::uint16_t>(first, line_bytes, width, clip, (1u << bits) - 1, acc16, line_sums, line_clipped);
            for (int x = 0; x < width; ++x) sums[x] = std::uint16_t(acc16[x] << up);
        } else {
            SumBlock<std::uint16_t>(first, line_bytes, width, clip, (1u << bits) - 1, acc, line_sums, line_clipped);
            // Rounding the sum rather than each sample: within 8 of the sum
            // of the rounded samples, far below what the analysis resolves.
            const std::uint32_t half = (1u << down) >> 1;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v = (acc[x] + half) >> down;
                sums[x] = std::uint16_t(v > 65535 ? 65535 : v);
            }
        }
        out.clipped[b] = 0;
        for (int y = 0; y < kBlockLines; ++y) {
            out.clipped[b] += line_clipped[y];
            out.line_means[b * kBlockLines + y] = float(double(line_sums[y]) * to_host / width);
        }
    }
}
