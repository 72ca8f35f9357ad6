// The conversion with AVX2 word blends and byte shuffles, 16 pixels (3
// vectors of YcPixels) per step. Blends and shuffles work within each
// 128-bit lane: the low lanes do pixels 0..7 as the SSE4.1 path does, the
// high lanes pixels 8..15, and three lane moves put the thirds in order.
#include <immintrin.h>

#include "tools/y4m/yc_rows.h"
#include "tools/y4m/yc_shuffle_masks.h"

namespace {
using LaneShuffles = std::array<std::int8_t, 32>;

constexpr LaneShuffles BothLanes(const ByteShuffle& mask) {
    LaneShuffles both{};
    for (int i = 0; i < 16; ++i) both[i] = both[16 + i] = mask[i];
    return both;
}

alignas(32) constexpr LaneShuffles kSpread[3] = {BothLanes(SpreadShuffle(0)), BothLanes(SpreadShuffle(1)),
                                                 BothLanes(SpreadShuffle(2))};
alignas(32) constexpr LaneShuffles kGather[3] = {BothLanes(GatherShuffle(0)), BothLanes(GatherShuffle(1)),
                                                 BothLanes(GatherShuffle(2))};

__m256i Mask(const LaneShuffles& mask) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(mask.data())); }
__m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

void Interleave(YcPixel* line, const std::int16_t* y, const std::int16_t* cb, const std::int16_t* cr, int count) {
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i s0 = _mm256_shuffle_epi8(Load(y + x), Mask(kSpread[0]));
        const __m256i s1 = _mm256_shuffle_epi8(Load(cb + x), Mask(kSpread[1]));
        const __m256i s2 = _mm256_shuffle_epi8(Load(cr + x), Mask(kSpread[2]));
        // Thirds 0, 1, 2 of pixels x..x+7 in the low lanes, of x+8..x+15 in the high ones.
        const __m256i v0 = _mm256_blend_epi16(_mm256_blend_epi16(s0, s1, BlendMask(0, 1)), s2, BlendMask(0, 2));
        const __m256i v1 = _mm256_blend_epi16(_mm256_blend_epi16(s0, s1, BlendMask(1, 1)), s2, BlendMask(1, 2));
        const __m256i v2 = _mm256_blend_epi16(_mm256_blend_epi16(s0, s1, BlendMask(2, 1)), s2, BlendMask(2, 2));
        __m256i* out = reinterpret_cast<__m256i*>(line + x);
        Store(out, _mm256_permute2x128_si256(v0, v1, 0x20));      // thirds 0, 1 of x..x+7
        Store(out + 1, _mm256_blend_epi32(v2, v0, 0xf0));         // third 2 of x..x+7, third 0 of x+8..
        Store(out + 2, _mm256_permute2x128_si256(v1, v2, 0x31));  // thirds 1, 2 of x+8..x+15
    }
    InterleaveTail(line, y, cb, cr, x, count);
}

void Deinterleave(const YcPixel* line, int count, std::int16_t* y, std::int16_t* cb, std::int16_t* cr) {
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m256i* in = reinterpret_cast<const __m256i*>(line + x);
        const __m256i a = Load(in), b = Load(in + 1), c = Load(in + 2);
        // Thirds 0, 1, 2 of pixels x..x+7 to the low lanes, of x+8..x+15 to the high ones.
        const __m256i v0 = _mm256_blend_epi32(a, b, 0xf0);
        const __m256i v1 = _mm256_permute2x128_si256(a, c, 0x21);
        const __m256i v2 = _mm256_blend_epi32(b, c, 0xf0);
        const __m256i s0 = _mm256_blend_epi16(_mm256_blend_epi16(v0, v1, BlendMask(1, 0)), v2, BlendMask(2, 0));
        const __m256i s1 = _mm256_blend_epi16(_mm256_blend_epi16(v0, v1, BlendMask(1, 1)), v2, BlendMask(2, 1));
        const __m256i s2 = _mm256_blend_epi16(_mm256_blend_epi16(v0, v1, BlendMask(1, 2)), v2, BlendMask(2, 2));
        Store(y + x, _mm256_shuffle_epi8(s0, Mask(kGather[0])));
        Store(cb + x, _mm256_shuffle_epi8(s1, Mask(kGather[1])));
        Store(cr + x, _mm256_shuffle_epi8(s2, Mask(kGather[2])));
    }
    DeinterleaveTail(line, x, count, y, cb, cr);
}

// pmaddwd with ones adds each pair of 16-bit components into 32 bits, exactly.
void BlockSums(const std::int16_t* upper, const std::int16_t* lower, int count, std::int32_t* sums) {
    const __m256i ones = _mm256_set1_epi16(1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i up = _mm256_madd_epi16(Load(upper + 2 * i), ones);
        const __m256i low = _mm256_madd_epi16(Load(lower + 2 * i), ones);
        Store(sums + i, _mm256_add_epi32(up, low));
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
