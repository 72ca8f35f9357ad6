#include "tools/auto_search/luma_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/y4m/y4m.h"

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
// above `top`), and each line's samples and those at or above `clip`. With
// `quads` (not null), each line is added into its row of 4 lines there
// instead, and the block's sums are the sum of its 4 rows: every sample is
// read once either way. Plain loops the compiler vectorises; samples of up
// to 12 bits add up in 16 bits (16 × 4095 fits), deeper ones in 32.
template <class Sample, class Acc>
void SumBlock(const std::uint8_t* first_line, std::size_t line_bytes, int width, unsigned clip, unsigned top,
              Acc* acc, Acc* quads, std::uint64_t* line_sums, std::uint16_t* line_clipped) {
    const std::size_t w = std::size_t(width);
    const int lines_per_sum = quads ? kRowLines : kBlockLines;
    for (int y = 0; y < kBlockLines; ++y) {
        const std::uint8_t* line = first_line + line_bytes * std::size_t(y);
        Acc* into = quads ? quads + std::size_t(y / kRowLines) * w : acc;
        if (y % lines_per_sum == 0) std::memset(into, 0, sizeof(Acc) * w);
        std::uint32_t sum = 0, clipped = 0;
        for (int x = 0; x < width; ++x) {
            const unsigned s = std::min(SampleAt<Sample>(line, x), Sample(top));
            into[x] = Acc(into[x] + s);
            sum += s;
            clipped += s >= clip;
        }
        line_sums[y] = sum;
        line_clipped[y] = std::uint16_t(clipped);
    }
    if (!quads) return;
    std::memcpy(acc, quads, sizeof(Acc) * w);
    for (int q = 1; q < kRowsPerBlock; ++q)
        for (std::size_t x = 0; x < w; ++x) acc[x] = Acc(acc[x] + quads[std::size_t(q) * w + x]);
}

// Sums of raw samples to the host scale: shifted up to 12 bits, or rounded
// down to them (rounding the sum rather than each sample: within 8 of the
// sum of the rounded samples, far below what the analysis resolves).
template <class Acc>
void ToHostScale(const Acc* raw, int width, int up, int down, std::uint16_t* out) {
    if (down == 0) {
        for (int x = 0; x < width; ++x) out[x] = std::uint16_t(raw[x] << up);
        return;
    }
    const std::uint32_t half = (1u << down) >> 1;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t v = (std::uint32_t(raw[x]) + half) >> down;
        out[x] = std::uint16_t(v > 65535 ? 65535 : v);
    }
}

template <class Sample, class Acc>
void ReduceBlocks(const LumaPlane& plane, const LumaReduction& out, unsigned clip, unsigned top, int up, int down) {
    const int width = plane.width;
    const std::size_t line_bytes = std::size_t(width) * sizeof(Sample);
    const double to_host = std::ldexp(1.0, up - down);
    static thread_local Acc acc[4096];
    static thread_local Acc quads[kRowsPerBlock * 4096];
    std::uint64_t line_sums[kBlockLines];
    for (int b = 0; b < BlockCount(plane.height); ++b) {
        const std::uint8_t* first = plane.samples + line_bytes * std::size_t(b) * kBlockLines;
        std::uint16_t* line_clipped = out.line_clipped + std::size_t(b) * kBlockLines;
        SumBlock<Sample>(first, line_bytes, width, clip, top, acc, out.rows ? quads : nullptr, line_sums, line_clipped);
        ToHostScale(acc, width, up, down, out.sums + std::size_t(b) * width);
        if (out.rows)
            for (int q = 0; q < kRowsPerBlock; ++q)
                ToHostScale(quads + std::size_t(q) * width, width, up, down,
                            out.rows + (std::size_t(b) * kRowsPerBlock + q) * width);
        out.clipped[b] = 0;
        for (int y = 0; y < kBlockLines; ++y) {
            out.clipped[b] += line_clipped[y];
            out.line_means[b * kBlockLines + y] = float(double(line_sums[y]) * to_host / width);
        }
    }
}
}  // namespace

void ReduceLumaToBlocks(const LumaPlane& plane, const LumaReduction& out) {
    const int bits = plane.bits;
    const int up = ShiftUp(bits), down = ShiftDown(bits);
    // The clipped level in the clip's own samples.
    const unsigned clip = (unsigned(kClippedLevel) << down) >> up;
    // A word above 2^bits − 1 reads as 2^bits − 1, as the host reads it.
    const unsigned top = unsigned(SampleMax(bits));
    if (bits <= 8)
        ReduceBlocks<std::uint8_t, std::uint16_t>(plane, out, clip, top, up, down);
    else if (bits <= 12)
        ReduceBlocks<std::uint16_t, std::uint16_t>(plane, out, clip, top, up, down);
    else
        ReduceBlocks<std::uint16_t, std::uint32_t>(plane, out, clip, top, up, down);
}

ReducedFrame ReduceFrame(const LumaPlane& plane, int frame, bool rows) {
    ReducedFrame r;
    r.frame = frame;
    const int blocks = BlockCount(plane.height);
    const std::size_t width = std::size_t(plane.width);
    r.sums.resize(std::size_t(blocks) * width);
    r.clipped.resize(std::size_t(blocks));
    r.line_means.resize(std::size_t(blocks) * kBlockLines);
    r.line_clipped.resize(std::size_t(blocks) * kBlockLines);
    if (rows) r.rows.resize(std::size_t(blocks) * kRowsPerBlock * width);
    ReduceLumaToBlocks(plane, {r.sums.data(), r.clipped.data(), r.line_means.data(), r.line_clipped.data(),
                               rows ? r.rows.data() : nullptr});
    return r;
}
