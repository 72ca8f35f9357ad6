// The shuffles of the SSE4.1 and AVX2 conversion paths, written once for
// the vector type they are given: __m128i, 8 pixels, or __m256i, whose
// byte shuffles and word blends work within each 128-bit half, so that it
// does 8 pixels in each half (see yc_shuffle_masks.h for the masks).
#pragma once

#ifndef __SSE4_1__
#error "yc_lanes_simd.h holds the shuffles of the SSE4.1 and AVX2 paths: compile its includer with -msse4.1 or -mavx2"
#endif

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "tools/y4m/yc_shuffle_masks.h"

namespace {
// The spread and gather masks of yc_shuffle_masks.h in every 128-bit half
// of a vector of kBytes.
template <std::size_t kBytes>
struct HalfMasks {
    using Mask = std::array<std::int8_t, kBytes>;
    alignas(32) Mask spread[3];
    alignas(32) Mask gather[3];
};

template <std::size_t kBytes>
constexpr HalfMasks<kBytes> MakeHalfMasks() {
    HalfMasks<kBytes> masks{};
    for (int c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < kBytes; ++i) {
            masks.spread[c][i] = SpreadShuffle(c)[i % 16];
            masks.gather[c][i] = GatherShuffle(c)[i % 16];
        }
    return masks;
}

template <std::size_t kBytes>
constexpr HalfMasks<kBytes> kHalfMasks = MakeHalfMasks<kBytes>();

// v with a byte shuffle in every 128-bit half.
template <class V>
V ShuffleHalves(V v, const std::array<std::int8_t, sizeof(V)>& mask) {
    if constexpr (sizeof(V) == 16) return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data())));
    else return _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data())));
}

// Word by word: c where `second` has the word, else b where `first` has
// it, else a.
template <int first, int second, class V>
V BlendThree(V a, V b, V c) {
    if constexpr (sizeof(V) == 16) return _mm_blend_epi16(_mm_blend_epi16(a, b, first), c, second);
    else return _mm256_blend_epi16(_mm256_blend_epi16(a, b, first), c, second);
}

template <class V>
struct Thirds {
    V v0, v1, v2;
};

// The three interleaved vectors of 8 pixels from the rows of their
// components y, cb, cr.
template <class V>
Thirds<V> Interleave(V y, V cb, V cr) {
    const auto& spread = kHalfMasks<sizeof(V)>.spread;
    const V s0 = ShuffleHalves(y, spread[0]), s1 = ShuffleHalves(cb, spread[1]), s2 = ShuffleHalves(cr, spread[2]);
    return {BlendThree<BlendMask(0, 1), BlendMask(0, 2)>(s0, s1, s2),
            BlendThree<BlendMask(1, 1), BlendMask(1, 2)>(s0, s1, s2),
            BlendThree<BlendMask(2, 1), BlendMask(2, 2)>(s0, s1, s2)};
}

template <class V>
struct Components {
    V y, cb, cr;
};

// The rows of the components of 8 pixels from their interleaved vectors.
template <class V>
Components<V> Deinterleave(V v0, V v1, V v2) {
    const V s0 = BlendThree<BlendMask(1, 0), BlendMask(2, 0)>(v0, v1, v2);
    const V s1 = BlendThree<BlendMask(1, 1), BlendMask(2, 1)>(v0, v1, v2);
    const V s2 = BlendThree<BlendMask(1, 2), BlendMask(2, 2)>(v0, v1, v2);
    const auto& gather = kHalfMasks<sizeof(V)>.gather;
    return {ShuffleHalves(s0, gather[0]), ShuffleHalves(s1, gather[1]), ShuffleHalves(s2, gather[2])};
}

// The sums of neighbouring pairs of 16-bit lanes of both, in 32-bit lanes:
// pmaddwd with ones adds each pair into 32 bits, exactly.
template <class V>
V PairSums(V upper, V lower) {
    if constexpr (sizeof(V) == 16) {
        const __m128i ones = _mm_set1_epi16(1);
        return _mm_add_epi32(_mm_madd_epi16(upper, ones), _mm_madd_epi16(lower, ones));
    } else {
        const __m256i ones = _mm256_set1_epi16(1);
        return _mm256_add_epi32(_mm256_madd_epi16(upper, ones), _mm256_madd_epi16(lower, ones));
    }
}
}  // namespace
