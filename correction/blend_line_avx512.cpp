// Thirty-two components per vector with AVX-512BW, three vectors (32
// pixels) per step. The multipliers are not read from the component row but
// made in registers from the 32 gains of the step: one word permute per
// vector puts gain i at the lanes of luminance i and 16384 at the colour
// components, so the first-level cache holds 8 KB of gains instead of
// 24 KB of multipliers beside the line that streams through it. The last
// count mod 96 components are loaded and stored under masks, which neither
// read nor write (nor fault on) anything past the line or the gains, so
// every line ends in vector code.
#include "correction/blend_line_tmpl.h"

namespace {
// The low n of 32 lanes; every lane for n >= 32, none for n <= 0.
__mmask32 LowLanes(std::int32_t n) {
    if (n <= 0) return 0;
    return n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
}

// The multipliers of vector k of a step (components 32k .. 32k + 31 of 32
// pixels) from the step's 32 gains: component c is luminance c / 3 when c
// is a multiple of 3, else a colour component.
class Expand {
public:
    template <int k>
    __m512i Vector(__m512i gains) const {
        return _mm512_mask_permutexvar_epi16(neutral_, LumaLanes(k), GainIndex(k), gains);
    }

private:
    static constexpr __mmask32 LumaLanes(int k) {
        __mmask32 lanes = 0;
        for (int i = 0; i < 32; ++i)
            if ((32 * k + i) % 3 == 0) lanes |= __mmask32{1} << i;
        return lanes;
    }
    // Lane i takes gain (32k + i) / 3; only the luminance lanes are used.
    static __m512i GainIndex(int k) {
        alignas(64) std::int16_t index[32];
        for (int i = 0; i < 32; ++i) index[i] = static_cast<std::int16_t>((32 * k + i) / 3);
        return _mm512_loadu_si512(index);
    }
    __m512i neutral_ = _mm512_set1_epi16(16384);
};

// The multipliers of vector k, or (where the op ignores them) anything.
template <class Op, int k>
inline Words32 StepMultipliers(__m512i gains, const Expand& expand) {
    if constexpr (Op::kReadsMultipliers) return Words32(expand.Vector<k>(gains));
    else return Words32(gains);
}

template <class Op, int k>
inline void Step(std::int16_t* line, __m512i gains, const Expand& expand, const Op& op) {
    std::int16_t* p = line + 32 * k;
    _mm512_storeu_si512(p, __m512i(op(Words32(_mm512_loadu_si512(p)), StepMultipliers<Op, k>(gains, expand))));
}

template <class Op, int k>
inline void MaskedStep(std::int16_t* line, __m512i gains, std::int32_t rest, const Expand& expand, const Op& op) {
    const __mmask32 lanes = LowLanes(rest - 32 * k);
    if (!lanes) return;
    std::int16_t* p = line + 32 * k;
    const Words32 v = Words32(_mm512_maskz_loadu_epi16(lanes, p));
    _mm512_mask_storeu_epi16(p, lanes, __m512i(op(v, StepMultipliers<Op, k>(gains, expand))));
}

struct Avx512Lanes : WordLanes<32> {
    static constexpr std::int32_t kShortest = 0;  // the masks take every line

    template <class Op>
    static void Blend(std::int16_t* line, LineMultipliers rows, std::int32_t count, const Op& op) {
        const Expand expand;
        const std::int16_t* gains = rows.gains;
        std::int32_t j = 0, x = 0;
        for (; j + 96 <= count; j += 96, x += 32) {
            const __m512i g = Op::kReadsMultipliers ? _mm512_loadu_si512(gains + x) : _mm512_setzero_si512();
            Step<Op, 0>(line + j, g, expand, op);
            Step<Op, 1>(line + j, g, expand, op);
            Step<Op, 2>(line + j, g, expand, op);
        }
        if (j < count) {
            const std::int32_t rest = count - j;  // 1..95 components of (rest + 2) / 3 pixels
            const __m512i g = Op::kReadsMultipliers
                                  ? _mm512_maskz_loadu_epi16(LowLanes((rest + 2) / 3), gains + x)
                                  : _mm512_setzero_si512();
            MaskedStep<Op, 0>(line + j, g, rest, expand, op);
            MaskedStep<Op, 1>(line + j, g, rest, expand, op);
            MaskedStep<Op, 2>(line + j, g, rest, expand, op);
        }
    }
};
}  // namespace

constinit const BlendKernels kBlendKernels_avx512 = BlendKernelsWith<Avx512Lanes>();
