// The conversion with AVX2 word blends and byte shuffles, 16 pixels (3
// vectors of YcPixels) per step. Blends and shuffles work within each
// 128-bit lane: the low lanes do pixels 0..7 as the SSE4.1 path does, the
// high lanes pixels 8..15, and three lane moves put the thirds in order.
// Up to 12 bits the samples are scaled in the same registers, 16 columns at a
// time; the rows take the last columns and deeper clips.
#include "tools/y4m/yc_lanes_simd.h"
#include "tools/y4m/yc_rows_simd.h"

namespace {
struct Avx2Lanes {
    static constexpr int kPixels = 16;

    static __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

    // Thirds 0, 1, 2 of pixels 0..7 come in the low lanes, of 8..15 in the
    // high ones; the lane moves put them in order.
    static void StorePixels(YcPixel* line, __m256i y, __m256i cb, __m256i cr) {
        const auto t = Interleave(y, cb, cr);
        __m256i* out = reinterpret_cast<__m256i*>(line);
        Store(out, _mm256_permute2x128_si256(t.v0, t.v1, 0x20));      // thirds 0, 1 of pixels 0..7
        Store(out + 1, _mm256_blend_epi32(t.v2, t.v0, 0xf0));         // third 2 of 0..7, third 0 of 8..15
        Store(out + 2, _mm256_permute2x128_si256(t.v1, t.v2, 0x31));  // thirds 1, 2 of 8..15
    }

    static auto LoadPixels(const YcPixel* line) {
        const __m256i* in = reinterpret_cast<const __m256i*>(line);
        const __m256i a = Load(in), b = Load(in + 1), c = Load(in + 2);
        // Thirds 0, 1, 2 of pixels 0..7 to the low lanes, of 8..15 to the high ones.
        return Deinterleave(_mm256_blend_epi32(a, b, 0xf0), _mm256_permute2x128_si256(a, c, 0x21),
                            _mm256_blend_epi32(b, c, 0xf0));
    }
};

// 16 or 8 samples of a plane, widened to 16-bit lanes.
__m256i Load16(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__m256i Load16(const std::uint16_t* p) { return Avx2Lanes::Load(p); }
__m128i Load8(const std::uint8_t* p) { return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
__m128i Load8(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 16 or 8 samples from 16-bit lanes that hold 0..2^N - 1.
void Store16(std::uint8_t* p, __m256i v) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xd8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
}
void Store16(std::uint16_t* p, __m256i v) { Avx2Lanes::Store(p, v); }
void Store8(std::uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }
void Store8(std::uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// y4m.h's rule up to 12 bits, as RowToHost and RowFromHost have it.
struct Scale {
    explicit Scale(int bits)
        : max(_mm256_set1_epi16(std::int16_t(SampleMax(bits)))),
          zero(_mm256_set1_epi16(kHostChromaZero)),
          up(_mm_cvtsi32_si128(ShiftUp(bits))),
          up_blocks(_mm_cvtsi32_si128(ShiftUp(bits) + 2)) {
        const int half = HalfOf(ShiftUp(bits)), block_half = HalfOf(ShiftUp(bits) + 2);
        luma_low = _mm256_set1_epi16(std::int16_t(-half));
        luma_high = _mm256_set1_epi16(std::int16_t(4095 - half));
        luma_add = _mm256_set1_epi16(std::int16_t(half));
        chroma_low = _mm256_set1_epi16(std::int16_t(-kHostChromaZero - half));
        chroma_high = _mm256_set1_epi16(std::int16_t(4095 - kHostChromaZero - half));
        chroma_add = _mm256_set1_epi16(std::int16_t(kHostChromaZero + half));
        block_low = _mm256_set1_epi32(-4 * kHostChromaZero - block_half);
        block_high = _mm256_set1_epi32(16383 - 4 * kHostChromaZero - block_half);
        block_add = _mm256_set1_epi32(4 * kHostChromaZero + block_half);
    }
    __m256i ToHost(__m256i samples) const { return _mm256_sll_epi16(_mm256_min_epu16(samples, max), up); }
    __m256i FromHost(__m256i v, __m256i low, __m256i high, __m256i add) const {
        return _mm256_srl_epi16(_mm256_add_epi16(_mm256_min_epi16(_mm256_max_epi16(v, low), high), add), up);
    }
    // 8 samples from the sums of 8 blocks of 4 components.
    __m128i FromBlockSums(__m256i sums) const {
        const __m256i v = _mm256_add_epi32(_mm256_min_epi32(_mm256_max_epi32(sums, block_low), block_high), block_add);
        const __m256i words = _mm256_packus_epi32(_mm256_srl_epi32(v, up_blocks), _mm256_setzero_si256());
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(words, 0xd8));
    }

    __m256i max, zero;
    __m128i up, up_blocks;
    __m256i luma_low, luma_high, luma_add, chroma_low, chroma_high, chroma_add;
    __m256i block_low, block_high, block_add;
};

// Each of 8 chroma components twice: 16 lanes.
__m256i Twice(__m128i c) { return _mm256_set_m128i(_mm_unpackhi_epi16(c, c), _mm_unpacklo_epi16(c, c)); }

// The row kernels, and up to 12 bits the lines straight from samples to
// pixels and back.
struct Avx2 : RowKernels<Avx2Lanes> {
    using Lanes = Avx2Lanes;

    template <class S>
    static int LineToYc(const Y4mFormat& format, const S* luma, const S* cb, const S* cr, YcPixel* line) {
        if (format.bits > kHostBits) return 0;
        const Scale scale(format.bits);
        const __m256i zero = scale.zero;
        int x = 0;
        for (; x + 16 <= format.width; x += 16) {
            const __m256i y = scale.ToHost(Load16(luma + x));
            switch (format.chroma) {
            case Chroma::kMono:
                Lanes::StorePixels(line + x, y, _mm256_setzero_si256(), _mm256_setzero_si256());
                break;
            case Chroma::k444:
                Lanes::StorePixels(line + x, y, _mm256_sub_epi16(scale.ToHost(Load16(cb + x)), zero),
                                   _mm256_sub_epi16(scale.ToHost(Load16(cr + x)), zero));
                break;
            default: {  // 8 chroma samples, each over two columns
                const __m256i c0 = Twice(Load8(cb + x / 2)), c1 = Twice(Load8(cr + x / 2));
                Lanes::StorePixels(line + x, y, _mm256_sub_epi16(scale.ToHost(c0), zero),
                                   _mm256_sub_epi16(scale.ToHost(c1), zero));
            }
            }
        }
        return x;
    }

    template <class S>
    static int LinesFromYc(const Y4mFormat& format, const YcPixel* upper, const YcPixel* lower, S* luma_upper,
                           S* luma_lower, S* cb, S* cr) {
        if (format.bits > kHostBits) return 0;
        const Scale scale(format.bits);
        const bool two = upper != lower;
        int x = 0;
        for (; x + 16 <= format.width; x += 16) {
            const auto a = Lanes::LoadPixels(upper + x);
            const auto b = two ? Lanes::LoadPixels(lower + x) : a;
            Store16(luma_upper + x, scale.FromHost(a.y, scale.luma_low, scale.luma_high, scale.luma_add));
            if (two) Store16(luma_lower + x, scale.FromHost(b.y, scale.luma_low, scale.luma_high, scale.luma_add));
            switch (format.chroma) {
            case Chroma::kMono:
                break;
            case Chroma::k444:
                Store16(cb + x, scale.FromHost(a.cb, scale.chroma_low, scale.chroma_high, scale.chroma_add));
                Store16(cr + x, scale.FromHost(a.cr, scale.chroma_low, scale.chroma_high, scale.chroma_add));
                break;
            default:  // 2x2 blocks, or 2x1 counted twice (b = a)
                Store8(cb + x / 2, scale.FromBlockSums(PairSums(a.cb, b.cb)));
                Store8(cr + x / 2, scale.FromBlockSums(PairSums(a.cr, b.cr)));
            }
        }
        return x;
    }
};
}  // namespace

void PlanesToYc_avx2(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    PlanesToYcWith<Avx2>(format, planes, frame, pitch);
}

void YcToPlanes_avx2(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    YcToPlanesWith<Avx2>(format, frame, pitch, planes);
}
