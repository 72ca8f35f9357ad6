// The conversion with AVX2 byte shuffles, 16 pixels (96 bytes, 3 vectors)
// per step. The shuffles work within each 128-bit lane, so each lane does
// one 16-byte third of an 8-pixel group, as the SSSE3 path does.
#include <immintrin.h>

#include "tools/y4m/yc_rows.h"
#include "tools/y4m/yc_shuffle_masks.h"

namespace {
using LaneShuffles = std::array<std::int8_t, 32>;

constexpr LaneShuffles Lanes(const ByteShuffle& low, const ByteShuffle& high) {
    LaneShuffles both{};
    for (int i = 0; i < 16; ++i) both[i] = low[i], both[16 + i] = high[i];
    return both;
}

// Interleave: the 6 output quarters of 16 pixels are thirds 0, 1, 2 of the
// first 8 pixels, then of the next 8; vector 0 holds thirds 0 and 1 of the
// first group, vector 1 third 2 of the first and third 0 of the second,
// vector 2 thirds 1 and 2 of the second. [vector][component].
constexpr std::array<std::array<LaneShuffles, 3>, 3> InterleaveLanes() {
    std::array<std::array<LaneShuffles, 3>, 3> table{};
    const int thirds[3][2] = {{0, 1}, {2, 0}, {1, 2}};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c)
            table[v][c] = Lanes(InterleaveShuffle(thirds[v][0], c), InterleaveShuffle(thirds[v][1], c));
    return table;
}

// Deinterleave: both lanes do the same, on the first group and the second.
constexpr std::array<std::array<LaneShuffles, 3>, 3> DeinterleaveLanes() {
    std::array<std::array<LaneShuffles, 3>, 3> table{};
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) table[v][c] = Lanes(DeinterleaveShuffle(v, c), DeinterleaveShuffle(v, c));
    return table;
}

alignas(32) constexpr auto kInterleave = InterleaveLanes();
alignas(32) constexpr auto kDeinterleave = DeinterleaveLanes();

__m256i Mask(const LaneShuffles& mask) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data())); }

__m256i Or3(__m256i a, __m256i b, __m256i c) { return _mm256_or_si256(_mm256_or_si256(a, b), c); }

// 8 components from `row` in both lanes.
__m256i BothLanes(const std::int16_t* row) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
}

void Interleave(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, int count) {
    const std::int16_t* rows[3] = {y, cb, cr};
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        __m256i first[3], both[3], second[3];  // pixels x..x+7 twice, x..x+15, x+8..x+15 twice
        for (int c = 0; c < 3; ++c) {
            first[c] = BothLanes(rows[c] + x);
            both[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[c] + x));
            second[c] = BothLanes(rows[c] + x + 8);
        }
        const __m256i* sources[3] = {first, both, second};
        __m256i* out = reinterpret_cast<__m256i*>(line + x);
        for (int v = 0; v < 3; ++v) {
            const __m256i* s = sources[v];
            _mm256_storeu_si256(out + v, Or3(_mm256_shuffle_epi8(s[0], Mask(kInterleave[v][0])),
                                             _mm256_shuffle_epi8(s[1], Mask(kInterleave[v][1])),
                                             _mm256_shuffle_epi8(s[2], Mask(kInterleave[v][2]))));
        }
    }
    InterleaveTail(line, y, cb, cr, x, count);
}

void Deinterleave(const YcPixel* line, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
    std::int16_t* rows[3] = {y, cb, cr};
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i* in = reinterpret_cast<const __m256i*>(line + x);
        const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1), c = _mm256_loadu_si256(in + 2);
        // Thirds 0, 1, 2 of the first group in the low lanes, of the second in the high ones.
        const __m256i thirds[3] = {_mm256_blend_epi32(a, b, 0xf0), _mm256_permute2x128_si256(a, c, 0x21),
                                   _mm256_blend_epi32(b, c, 0xf0)};
        for (int k = 0; k < 3; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[k] + x),
                                Or3(_mm256_shuffle_epi8(thirds[0], Mask(kDeinterleave[0][k])),
                                    _mm256_shuffle_epi8(thirds[1], Mask(kDeinterleave[1][k])),
                                    _mm256_shuffle_epi8(thirds[2], Mask(kDeinterleave[2][k]))));
    }
    DeinterleaveTail(line, x, count, y, cb, cr);
}
// pmaddwd with ones adds each pair of 16-bit components into 32 bits, exactly.
void BlockSums(const std::int16_t* upper, const std::int16_t* lower, int count, std::int32_t* sums) {
    const __m256i ones = _mm256_set1_epi16(1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i up = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 2 * i)), ones);
        const __m256i low = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 2 * i)), ones);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), _mm256_add_epi32(up, low));
    }
    BlockSumsTail(upper, lower, i, count, sums);
}
}  // namespace

void PlanesToYc_avx2(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Interleave>(format, planes, frame, pitch);
}

void YcToPlanes_avx2(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Deinterleave, BlockSums>(format, frame, pitch, planes);
}
