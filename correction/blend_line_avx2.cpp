// Sixteen components per vector with AVX2, two or three vectors per step.
//
// Lines of up to 8192 components (2730 pixels) read their multipliers from
// the component row: the row and the line, 16 KB each at most, fit the
// 32 KB first-level cache together. In longer lines the row would be pushed
// out of it by the line streaming through, line after line; there the
// multipliers of a step of 16 pixels are made in registers from its 16
// gains, 8 KB for the whole line: vector k covers components 16k..16k+15,
// whose luminances belong to at most 6 pixels; 8 gains from pixel 0, 4 or 8
// of the step, loaded into both 128-bit halves, are moved to the luminance
// lanes by a byte shuffle that zeroes the others, and 16384 is or-ed into
// those. (The extra shuffle costs more than it saves where the row stays
// in the cache.)
//
// The components past the last whole step go by single vectors read with
// the component row (WordLanes::FinishLine); a line shorter than 16
// components goes to the SSE2 kernels.
#include "correction/blend_line_tmpl.h"

namespace {
// Vector k of a step covers components 16k..16k+15, whose luminances belong
// to pixels 16k / 3 .. (16k + 15) / 3 of the step: 0..5, 6..10, 11..15. The
// 8 gains loaded for it start at pixel 0, 4 and 8.
constexpr int kFirstGain[3] = {0, 4, 8};

// For each vector of a step: the byte shuffle that moves the gains to the
// luminance lanes and zeroes the others, and 16384 at those others.
struct StepTables {
    alignas(32) std::int8_t pick[3][32];
    alignas(32) std::int16_t neutral[3][16];
};

constexpr StepTables MakeStepTables() {
    StepTables t{};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 16; ++i) {
            const int c = 16 * k + i;  // component of the step
            const bool luma = c % 3 == 0;
            const int byte = 2 * (c / 3 - kFirstGain[k]);  // within the 8 gains loaded
            t.pick[k][2 * i] = static_cast<std::int8_t>(luma ? byte : -1);
            t.pick[k][2 * i + 1] = static_cast<std::int8_t>(luma ? byte + 1 : -1);
            t.neutral[k][i] = luma ? 0 : 16384;
        }
    }
    return t;
}
constexpr StepTables kStepTables = MakeStepTables();

// The multipliers of vector k of a step from the step's gains.
template <int k>
inline Words16 StepMultipliers(const std::int16_t* gains) {
    const __m256i eight =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gains + kFirstGain[k])));
    const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kStepTables.pick[k]));
    const __m256i neutral = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kStepTables.neutral[k]));
    return Words16(_mm256_or_si256(_mm256_shuffle_epi8(eight, pick), neutral));
}

struct Avx2Lanes : WordLanes<16> {
    static constexpr std::int32_t kShortest = 16;
    static const BlendKernels& Shorter() { return kBlendKernels_sse2; }

    // Vector k of the step of 48 components at line.
    template <class Op, int k>
    static Vector StepVector(const Op& op, const std::int16_t* line, const std::int16_t* gains) {
        const Vector v = Load(line + 16 * k);
        if constexpr (Op::kReadsMultipliers) return op(v, StepMultipliers<k>(gains));
        else return op(v, v);
    }

    // count >= 16. Every step stays below count - 16, where FinishLine's
    // last vector begins.
    template <class Op>
    static void Blend(std::int16_t* line, LineMultipliers rows, std::int32_t count, const Op& op) {
        const std::int32_t last = count - 16;
        std::int32_t j = 0;
        if (count <= kRowInCache) {
            for (; j + 32 <= last; j += 32) {
                const Vector r0 = Apply(op, line + j, rows.components + j);
                const Vector r1 = Apply(op, line + j + 16, rows.components + j + 16);
                Store(line + j, r0);
                Store(line + j + 16, r1);
            }
        }
        for (; j + 48 <= last; j += 48) {
            const std::int16_t* gains = rows.gains + j / 3;
            const Vector r0 = StepVector<Op, 0>(op, line + j, gains);
            const Vector r1 = StepVector<Op, 1>(op, line + j, gains);
            const Vector r2 = StepVector<Op, 2>(op, line + j, gains);
            Store(line + j, r0);
            Store(line + j + 16, r1);
            Store(line + j + 32, r2);
        }
        FinishLine(line, rows.components, j, count, op);
    }
};
}  // namespace

constinit const BlendKernels kBlendKernels_avx2 = BlendKernelsWith<Avx2Lanes>();
