// Shuffles between three rows of 16-bit components and the YcPixels of a
// line, 8 pixels (24 words, 3 vectors of 8 words) at a time.
//
// Interleaved, word j of the 24 is component j % 3 of pixel j / 3, so word w
// of vector v holds component (w + 8v) % 3 = (w + 2v) % 3: in each word
// position the three vectors hold the three components, one each. Spread a
// component's row so that each position holds the pixel that one of the
// vectors wants there (one byte shuffle per row), and every vector is a word
// blend of the three spread rows; splitting blends the vectors back into
// spread rows and undoes the spread.
#pragma once

#include <array>
#include <cstdint>

using ByteShuffle = std::array<std::int8_t, 16>;

// The component that word w of interleaved vector v holds.
constexpr int ComponentAt(int v, int w) { return (w + 2 * v) % 3; }

// The pixel whose component c goes to word w (of the vector that holds c there).
constexpr int PixelAt(int c, int w) {
    for (int v = 0; v < 3; ++v)
        if (ComponentAt(v, w) == c) return (w + 8 * v) / 3;
    return -1;
}

// Row of component c -> spread: word w takes pixel PixelAt(c, w).
constexpr ByteShuffle SpreadShuffle(int c) {
    ByteShuffle mask{};
    for (int w = 0; w < 8; ++w) {
        mask[2 * w] = std::int8_t(2 * PixelAt(c, w));
        mask[2 * w + 1] = std::int8_t(2 * PixelAt(c, w) + 1);
    }
    return mask;
}

// Spread -> row of component c: pixel p from the word where PixelAt(c, w) = p.
constexpr ByteShuffle GatherShuffle(int c) {
    ByteShuffle mask{};
    for (int w = 0; w < 8; ++w) {
        mask[2 * PixelAt(c, w)] = std::int8_t(2 * w);
        mask[2 * PixelAt(c, w) + 1] = std::int8_t(2 * w + 1);
    }
    return mask;
}

// The word blend mask of the positions where vector v holds component c:
// vector v = blend(blend(spread 0, spread 1, BlendMask(v, 1)), spread 2, BlendMask(v, 2)),
// spread c = blend(blend(vector 0, vector 1, BlendMask(1, c)), vector 2, BlendMask(2, c)).
constexpr int BlendMask(int v, int c) {
    int mask = 0;
    for (int w = 0; w < 8; ++w)
        if (ComponentAt(v, w) == c) mask |= 1 << w;
    return mask;
}
