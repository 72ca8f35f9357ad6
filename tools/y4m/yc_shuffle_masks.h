// Byte shuffles between three rows of 16-bit components and the YcPixels of
// a line, 8 pixels (3 vectors of 16 bytes) at a time. A mask entry is the
// source byte of each destination byte, -128 for a zero.
//
// Interleaved, the 24 words of 8 pixels are y0 cb0 cr0 y1 cb1 cr1 ... cr7:
// word j is component j % 3 of pixel j / 3. So output vector v takes, from
// the row of component c, the words j = 8v + w with j % 3 == c.
#pragma once

#include <array>
#include <cstdint>

using ByteShuffle = std::array<std::int8_t, 16>;

// Output vector v (0..2) of the interleave, taking component c (0: y, 1: cb, 2: cr).
constexpr ByteShuffle InterleaveShuffle(int v, int c) {
    ByteShuffle mask{};
    for (int w = 0; w < 8; ++w) {
        const int j = 8 * v + w;
        const bool mine = j % 3 == c;
        mask[2 * w] = std::int8_t(mine ? 2 * (j / 3) : -128);
        mask[2 * w + 1] = std::int8_t(mine ? 2 * (j / 3) + 1 : -128);
    }
    return mask;
}

// Row of component c from input vector v: pixel i's component is word
// 3i + c of the 24, found in vector (3i + c) / 8.
constexpr ByteShuffle DeinterleaveShuffle(int v, int c) {
    ByteShuffle mask{};
    for (int i = 0; i < 8; ++i) {
        const int j = 3 * i + c;
        const bool here = j / 8 == v;
        mask[2 * i] = std::int8_t(here ? 2 * (j % 8) : -128);
        mask[2 * i + 1] = std::int8_t(here ? 2 * (j % 8) + 1 : -128);
    }
    return mask;
}

// All nine of each, [v][c], for the paths to load.
template <ByteShuffle (*Make)(int, int)>
constexpr std::array<std::array<ByteShuffle, 3>, 3> ShuffleTable() {
    std::array<std::array<ByteShuffle, 3>, 3> table{};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) table[v][c] = Make(v, c);
    return table;
}
