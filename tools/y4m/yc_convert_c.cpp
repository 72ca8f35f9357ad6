// The reference conversion: y4m.h's rule applied sample by sample, and each
// chroma sample written back from the mean of the block it covers, cut at
// the frame's edges.
#include <algorithm>

#include "tools/y4m/yc_convert.h"

namespace {
// Blocks hold 1, 2 or 4 positions: their mean is a shift.
int Log2Count(int n) { return n == 4 ? 2 : n == 2 ? 1 : 0; }
}  // namespace

void PlanesToYc_c(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch) {
    const int bytes = format.SampleBytes();
    const std::uint8_t* luma = planes.data();
    const std::uint8_t* cb = luma + format.LumaBytes();
    const std::uint8_t* cr = cb + format.ChromaBytes();
    const int cw = format.ChromaWidth();
    const int sx = format.chroma == Chroma::k444 ? 0 : 1;  // log2 of the block's width
    const int sy = format.chroma == Chroma::k420 ? 1 : 0;  // and height
    for (int y = 0; y < format.height; ++y) {
        YcPixel* line = frame + std::size_t(y) * pitch;
        const std::size_t chroma_row = std::size_t(y >> sy) * cw;
        for (int x = 0; x < format.width; ++x) {
            line[x].y = LumaToHost(SampleAt(luma, std::size_t(y) * format.width + x, bytes), format.bits);
            if (format.chroma == Chroma::kMono) {
                line[x].cb = line[x].cr = 0;
            } else {
                line[x].cb = ChromaToHost(SampleAt(cb, chroma_row + (x >> sx), bytes), format.bits);
                line[x].cr = ChromaToHost(SampleAt(cr, chroma_row + (x >> sx), bytes), format.bits);
            }
        }
    }
}

void YcToPlanes_c(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes) {
    const int bytes = format.SampleBytes();
    std::uint8_t* luma = planes.data();
    for (int y = 0; y < format.height; ++y)
        for (int x = 0; x < format.width; ++x)
            PutSample(luma, std::size_t(y) * format.width + x, bytes,
                      LumaFromHost(frame[std::size_t(y) * pitch + x].y, format.bits));
    if (format.chroma == Chroma::kMono) return;

    std::uint8_t* cb = luma + format.LumaBytes();
    std::uint8_t* cr = cb + format.ChromaBytes();
    const int bw = format.chroma == Chroma::k444 ? 1 : 2;
    const int bh = format.chroma == Chroma::k420 ? 2 : 1;
    for (int cy = 0; cy < format.ChromaHeight(); ++cy) {
        for (int cx = 0; cx < format.ChromaWidth(); ++cx) {
            // The block of luma positions this sample covers, cut at the edges.
            int sum_cb = 0, sum_cr = 0, n = 0;
            for (int y = cy * bh; y < std::min(cy * bh + bh, format.height); ++y)
                for (int x = cx * bw; x < std::min(cx * bw + bw, format.width); ++x) {
                    const YcPixel& p = frame[std::size_t(y) * pitch + x];
                    sum_cb += p.cb, sum_cr += p.cr, ++n;
                }
            const std::size_t at = std::size_t(cy) * format.ChromaWidth() + cx;
            PutSample(cb, at, bytes, ChromaFromHost(sum_cb, format.bits, Log2Count(n)));
            PutSample(cr, at, bytes, ChromaFromHost(sum_cr, format.bits, Log2Count(n)));
        }
    }
}
