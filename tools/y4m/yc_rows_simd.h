// The frame walk of the fast conversion paths (SSE4.1 and AVX2), included
// by each path's file and compiled there with that path's instruction set;
// the anonymous namespace gives every path its own copy. A file compiled
// without at least SSE4.1 cannot include it: its loops would be vectorised
// for the wrong instruction set, or not at all.
//
// Row by row: the samples are scaled into three rows of 16-bit components
// (loops the compiler vectorises, with y4m.h's rule inlined), then the
// path's shuffles interleave them into the frame's line; on the way back the
// line is split into three rows, scaled, and each chroma block summed. An
// edge block cut by an odd width or height is filled up with copies of its
// own components, and a 4:2:2 block counted twice: the mean, and so the
// sample, stays the same, and every block sums 4 components, whose mean is
// a shift. A path may do the first columns of a line without the rows (see
// NoFusedLines). The row kernels are written once, over the path's lanes
// (RowKernels).
#pragma once

#ifndef __SSE4_1__
#error "yc_rows_simd.h is the frame walk of the SSE4.1 and AVX2 paths: compile its includer with -msse4.1 or -mavx2"
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>

#include "tools/y4m/yc_convert.h"
#include "tools/y4m/yc_lanes_simd.h"

namespace {
static_assert(std::endian::native == std::endian::little, "samples are read as little-endian words");

// Deep samples are read and written as 16-bit words in the caller's bytes:
// a frame's bytes come from a std::vector<std::uint8_t>, whose storage is
// aligned for any scalar, and every plane starts at an even offset; the
// bytes are filled and emptied by fread and fwrite, which the compiler
// cannot move the word accesses across.

// Lines are converted in pieces of kPiece pixels, so that the three rows of
// components of a piece (of two lines, for 4:2:0) stay in the L1 cache
// between the shuffles and the scaling loops.
inline constexpr int kPiece = 256;  // even: a piece starts on a chroma sample
struct Rows {
    alignas(32) std::int16_t y[kPiece];
    alignas(32) std::int16_t cb[kPiece + 16];  // room for a copy past an odd width
    alignas(32) std::int16_t cr[kPiece + 16];
};

// Up to 12 bits, each step below stays within 16 bits, so the compiler
// can use 16-bit lanes: twice the samples per instruction of 32-bit ones.
// Deeper clips take y4m.h's functions as they are.

// Y' (zero 0) or C' (zero 2048): the sample, at most 2^N - 1, shifted to 12 bits.
template <class S>
void RowToHost(const S* src, int count, int bits, int zero, std::int16_t* out) {
    if (bits > kHostBits) {
        for (int i = 0; i < count; ++i) out[i] = std::int16_t(LumaToHost(src[i], bits) - zero);
        return;
    }
    const std::uint16_t max = std::uint16_t(SampleMax(bits));
    const int up = ShiftUp(bits);
    for (int i = 0; i < count; ++i) out[i] = std::int16_t((std::min<std::uint16_t>(src[i], max) << up) - zero);
}

// Each chroma sample covers two columns: written twice.
template <class S>
void ChromaRowToHostTwice(const S* src, int count, int bits, std::int16_t* out) {
    if (bits > kHostBits) {
        for (int i = 0; i < count; ++i) out[2 * i] = out[2 * i + 1] = ChromaToHost(src[i], bits);
        return;
    }
    const std::uint16_t max = std::uint16_t(SampleMax(bits));
    const int up = ShiftUp(bits);
    for (int i = 0; i < count; ++i) {
        const std::int16_t c = std::int16_t((std::min<std::uint16_t>(src[i], max) << up) - kHostChromaZero);
        out[2 * i] = out[2 * i + 1] = c;
    }
}

// The sample of each component: floor((v + 2^(up-1) + zero) / 2^up), with v
// first clamped so that the sum lies in 0..4095 and the sample in 0..2^N - 1.
template <class S>
void RowFromHost(const std::int16_t* row, int count, int bits, int zero, S* dst) {
    if (bits > kHostBits) {
        for (int i = 0; i < count; ++i) dst[i] = S(zero ? ChromaFromHost(row[i], bits) : LumaFromHost(row[i], bits));
        return;
    }
    const int up = ShiftUp(bits), half = HalfOf(up);
    const std::int16_t low = std::int16_t(-zero - half), high = std::int16_t(4095 - zero - half);
    const std::int16_t add = std::int16_t(zero + half);
    for (int i = 0; i < count; ++i) dst[i] = S(std::uint16_t(std::clamp(row[i], low, high) + add) >> up);
}

// Samples of 2x2 blocks from their sums (see BlockSums): up to 12 bits,
// floor((sum + 2^(up+1) + 4 zero) / 2^(up+2)) with the sum first clamped so
// that the dividend lies in 0..16383, as in RowFromHost.
template <class S>
void BlocksFromSums(const std::int32_t* sums, int count, int bits, S* dst) {
    if (bits > kHostBits) {
        for (int i = 0; i < count; ++i) dst[i] = S(ChromaFromHost(sums[i], bits, 2));
        return;
    }
    const int k = ShiftUp(bits) + 2, half = HalfOf(k), zero = 4 * kHostChromaZero;
    const std::int32_t low = -zero - half, high = 16383 - zero - half, add = zero + half;
    for (int i = 0; i < count; ++i) dst[i] = S(std::uint16_t(std::clamp(sums[i], low, high) + add) >> k);
}

template <class Path, class S>
void PlanesToYcFrame(const Y4mFormat& format, const S* luma, YcPixel* frame, int pitch) {
    Rows rows;
    const int width = format.width, cw = format.ChromaWidth();
    const S* cb = luma + format.LumaSamples();
    const S* cr = cb + format.ChromaSamples();
    const int sy = format.chroma == Chroma::k420 ? 1 : 0;
    if (format.chroma == Chroma::kMono) std::fill_n(rows.cb, kPiece, 0), std::fill_n(rows.cr, kPiece, 0);
    for (int y = 0; y < format.height; ++y) {
        const S* luma_line = luma + std::size_t(y) * width;
        const std::size_t chroma_line = std::size_t(y >> sy) * cw;
        YcPixel* line = frame + std::size_t(y) * pitch;
        const int done = Path::LineToYc(format, luma_line, cb + chroma_line, cr + chroma_line, line);
        for (int x = done; x < width; x += kPiece) {
            const int n = std::min(kPiece, width - x);
            RowToHost(luma_line + x, n, format.bits, 0, rows.y);
            if (format.chroma == Chroma::k444) {
                RowToHost(cb + chroma_line + x, n, format.bits, kHostChromaZero, rows.cb);
                RowToHost(cr + chroma_line + x, n, format.bits, kHostChromaZero, rows.cr);
            } else if (format.chroma != Chroma::kMono) {
                ChromaRowToHostTwice(cb + chroma_line + x / 2, (n + 1) / 2, format.bits, rows.cb);
                ChromaRowToHostTwice(cr + chroma_line + x / 2, (n + 1) / 2, format.bits, rows.cr);
            }
            Path::Interleave(line + x, rows.y, rows.cb, rows.cr, n);
        }
    }
}

template <class Path, class S>
void YcToPlanesFrame(const Y4mFormat& format, const YcPixel* frame, int pitch, S* luma) {
    Rows rows[2];  // a piece of each line of a 4:2:0 block
    alignas(32) std::int32_t sums[kPiece / 2];
    const int width = format.width, height = format.height, cw = format.ChromaWidth();
    S* cb = luma + format.LumaSamples();
    S* cr = cb + format.ChromaSamples();
    const int sy = format.chroma == Chroma::k420 ? 1 : 0;
    for (int y = 0; y < height; y += 1 + sy) {
        const int lines = std::min(1 + sy, height - y);  // the last 4:2:0 line of an odd height is alone
        const std::size_t chroma_line = std::size_t(y >> sy) * cw;
        const YcPixel* upper = frame + std::size_t(y) * pitch;
        const int done = Path::LinesFromYc(format, upper, upper + std::size_t(lines - 1) * pitch,
                                           luma + std::size_t(y) * width, luma + std::size_t(y + lines - 1) * width,
                                           cb + chroma_line, cr + chroma_line);
        for (int x = done; x < width; x += kPiece) {
            const int n = std::min(kPiece, width - x);
            for (int l = 0; l < lines; ++l) {
                Rows& piece = rows[l];
                Path::Deinterleave(frame + std::size_t(y + l) * pitch + x, n, piece.y, piece.cb, piece.cr);
                RowFromHost(piece.y, n, format.bits, 0, luma + std::size_t(y + l) * width + x);
                piece.cb[n] = piece.cb[n - 1];  // fills the last 4:2:x block of an odd width
                piece.cr[n] = piece.cr[n - 1];
            }
            if (format.chroma == Chroma::k444) {
                RowFromHost(rows[0].cb, n, format.bits, kHostChromaZero, cb + chroma_line + x);
                RowFromHost(rows[0].cr, n, format.bits, kHostChromaZero, cr + chroma_line + x);
            } else if (format.chroma != Chroma::kMono) {
                const Rows& lower = rows[lines - 1];  // 4:2:2 and a lone line: the same row twice
                const int blocks = (n + 1) / 2;
                Path::BlockSums(rows[0].cb, lower.cb, blocks, sums);
                BlocksFromSums(sums, blocks, format.bits, cb + chroma_line + x / 2);
                Path::BlockSums(rows[0].cr, lower.cr, blocks, sums);
                BlocksFromSums(sums, blocks, format.bits, cr + chroma_line + x / 2);
            }
        }
    }
}

// The entries of one path. Path has the row kernels Interleave,
// Deinterleave and BlockSums, and may convert the first columns of a line (of
// the two lines of a 4:2:0 block) straight from samples to pixels and back:
// LineToYc and LinesFromYc return how many columns they did, a multiple of
// the row pieces' alignment (2), and leave the rest to the rows.
template <class Path>
void PlanesToYcWith(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    if (format.bits == 8)
        PlanesToYcFrame<Path>(format, planes.data(), frame, pitch);
    else
        PlanesToYcFrame<Path>(format, reinterpret_cast<const std::uint16_t*>(planes.data()), frame, pitch);
}

template <class Path>
void YcToPlanesWith(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    if (format.bits == 8)
        YcToPlanesFrame<Path>(format, frame, pitch, planes.data());
    else
        YcToPlanesFrame<Path>(format, frame, pitch, reinterpret_cast<std::uint16_t*>(planes.data()));
}

// For a path that converts every column through the rows.
struct NoFusedLines {
    template <class S>
    static int LineToYc(const Y4mFormat&, const S*, const S*, const S*, YcPixel*) {
        return 0;
    }
    template <class S>
    static int LinesFromYc(const Y4mFormat&, const YcPixel*, const YcPixel*, S*, S*, S*, S*) {
        return 0;
    }
};

// The plain interleave, split and block sums, for the columns past the last
// full vector. A block's sum: upper[2i] + upper[2i + 1] + lower[2i] + lower[2i + 1].
void InterleaveTail(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, int from,
                    int count) {
    for (int x = from; x < count; ++x) line[x] = YcPixel{y[x], cb[x], cr[x]};
}

void DeinterleaveTail(const YcPixel* line, int from, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
    for (int x = from; x < count; ++x) y[x] = line[x].y, cb[x] = line[x].cb, cr[x] = line[x].cr;
}

void BlockSumsTail(const std::int16_t* upper, const std::int16_t* lower, int from, int count, std::int32_t* sums) {
    for (int i = from; i < count; ++i) sums[i] = upper[2 * i] + upper[2 * i + 1] + lower[2 * i] + lower[2 * i + 1];
}

// The row kernels of a path, whole vectors then the plain tail. Lanes holds,
// for its vector of 16-bit lanes:
//   kPixels                      the pixels of one step (lanes per vector)
//   Load(p), Store(p, v)         a vector from and to memory, unaligned
//   StorePixels(line, y, cb, cr) kPixels pixels from the rows of their components
//   LoadPixels(line)             the rows of the components of kPixels pixels,
//                                as members y, cb, cr
template <class Lanes>
struct RowKernels {
    static void Interleave(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr,
                           int count) {
        int x = 0;
        for (; x + Lanes::kPixels <= count; x += Lanes::kPixels)
            Lanes::StorePixels(line + x, Lanes::Load(y + x), Lanes::Load(cb + x), Lanes::Load(cr + x));
        InterleaveTail(line, y, cb, cr, x, count);
    }

    static void Deinterleave(const YcPixel* line, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
        int x = 0;
        for (; x + Lanes::kPixels <= count; x += Lanes::kPixels) {
            const auto c = Lanes::LoadPixels(line + x);
            Lanes::Store(y + x, c.y), Lanes::Store(cb + x, c.cb), Lanes::Store(cr + x, c.cr);
        }
        DeinterleaveTail(line, x, count, y, cb, cr);
    }

    static void BlockSums(const std::int16_t* upper, const std::int16_t* lower, int count, std::int32_t* sums) {
        constexpr int kBlocks = Lanes::kPixels / 2;  // a vector's 16-bit lanes hold this many pairs
        int i = 0;
        for (; i + kBlocks <= count; i += kBlocks)
            Lanes::Store(sums + i, PairSums(Lanes::Load(upper + 2 * i), Lanes::Load(lower + 2 * i)));
        BlockSumsTail(upper, lower, i, count, sums);
    }
};
}  // namespace
