// Eight components per vector with SSE2, one vector at a time to the end of
// the line (WordLanes::FinishLine). Only lines shorter than 8 components go
// through the reference.
#include "correction/blend_line_tmpl.h"

namespace {
struct Sse2Lanes : WordLanes<8> {
    static constexpr std::int32_t kShortest = 8;
    static const BlendKernels& Shorter() { return kBlendKernels_c; }

    template <class Op>
    static void Blend(std::int16_t* line, LineMultipliers rows, std::int32_t count, const Op& op) {
        FinishLine(line, rows.components, 0, count, op);
    }
};
}  // namespace

constinit const BlendKernels kBlendKernels_sse2 = BlendKernelsWith<Sse2Lanes>();
