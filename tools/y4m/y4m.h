// YUV4MPEG2 clips, read and written one frame at a time, and the conversion
// of their planes, 8 to 16 bits deep, to and from the host's 16-bit YC pixels.
//
// The host's components carry 12 bits: white luma is 4080 whatever the clip's
// depth, as an N-bit sample is the 8-bit one shifted left by N - 8.
//
// Scaling of an 8-bit sample, exactly invertible for every value:
//   to the host:   Y' = 16 * Y          C' = 16 * (C - 128)
//   back:          Y  = clamp(floor((Y' + 8) / 16), 0, 255)
//                  C  = clamp(floor((C' + 8) / 16) + 128, 0, 255)
// Of an N-bit sample, 9 <= N <= 12, exactly invertible for every value:
//   to the host:   Y' = Y * 2^(12-N)    C' = (C - 2^(N-1)) * 2^(12-N)
//   back:          Y  = clamp(floor((Y' + 2^(11-N)) / 2^(12-N)), 0, 2^N - 1)
//                  C  = clamp(floor((C' + 2^(11-N)) / 2^(12-N)) + 2^(N-1), 0, 2^N - 1)
//   (N = 8 gives the rule above; at N = 12 the shifts are 0 and nothing is rounded.)
// Of an N-bit sample, 13 <= N <= 16, the N - 12 low bits rounded off:
//   to the host:   Y' = floor((Y + 2^(N-13)) / 2^(N-12))
//                  C' = floor((C + 2^(N-13)) / 2^(N-12)) - 2048
//   back:          Y  = clamp(Y' * 2^(N-12), 0, 2^N - 1)
//                  C  = clamp((C' + 2048) * 2^(N-12), 0, 2^N - 1)
//   so a sample comes back within 2^(N-13) of its value.
// The correction clears the two low bits of every component it writes: a
// 10-bit clip (components that are multiples of 4) passes a neutral
// correction bit for bit, a 12-bit one loses at most its two low bits.
// A sample above 2^N - 1 (a 16-bit word of a 9- to 15-bit clip has room for
// one) is read as 2^N - 1.
//
// Chroma: upsampled by replication (each chroma sample covers its 2x1 or 2x2
// block of luma positions, the last block of an odd size being smaller) and
// downsampled by averaging the block's 16-bit values, rounded once together
// with the scaling (the "back" rule applied to the block's mean), so
// replicated samples come back unchanged. Chroma siting (420jpeg, 420mpeg2,
// 420paldv) is kept in the header and not interpreted.
// Mono clips get neutral chroma (0) and write back only their luma plane.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "host_api/host_records.h"

enum class Chroma { k420, k422, k444, kMono };

inline constexpr int kMaxClipWidth = 4096;  // the filter's column count
inline constexpr int kMaxClipHeight = 4096;

struct Y4mFormat {
    int width = 0;
    int height = 0;
    Chroma chroma = Chroma::k420;
    int bits = 8;        // 8 to 16; above 8 each sample takes two bytes, little-endian
    std::string header;  // the whole header line, written back unchanged

    int SampleBytes() const { return bits > 8 ? 2 : 1; }
    int ChromaWidth() const { return chroma == Chroma::k444 ? width : (width + 1) / 2; }
    int ChromaHeight() const { return chroma == Chroma::k420 ? (height + 1) / 2 : height; }
    std::size_t LumaSamples() const { return std::size_t(width) * height; }
    std::size_t ChromaSamples() const {
        return chroma == Chroma::kMono ? 0 : std::size_t(ChromaWidth()) * ChromaHeight();
    }
    std::size_t LumaBytes() const { return LumaSamples() * SampleBytes(); }
    std::size_t ChromaBytes() const { return ChromaSamples() * SampleBytes(); }
    std::size_t FrameBytes() const { return LumaBytes() + 2 * ChromaBytes(); }
    const char* ChromaName() const;
    std::string Name() const;  // "4:2:0", or with the depth: "4:2:0 10-bit"
};

// Sample i of a frame's planes (or of one plane, from its start) as the clip
// stores it: one byte, or two little-endian ones (bytes: SampleBytes()).
constexpr int SampleAt(const std::uint8_t* planes, std::size_t i, int bytes) {
    return bytes == 1 ? planes[i] : planes[2 * i] | planes[2 * i + 1] << 8;
}
constexpr void PutSample(std::uint8_t* planes, std::size_t i, int bytes, int value) {
    if (bytes == 1) {
        planes[i] = std::uint8_t(value);
    } else {
        planes[2 * i] = std::uint8_t(value);
        planes[2 * i + 1] = std::uint8_t(value >> 8);
    }
}

// Parses a header line (without its newline). "" on success, else the problem.
std::string ParseY4mHeader(const std::string& line, Y4mFormat& format);

// Reads the header, byte by byte up to its newline and no further. "" on
// success, else the problem.
std::string ReadY4mHeader(std::FILE* in, Y4mFormat& format);

// Reads one frame's planes (Y, Cb, Cr, each row after row, as the clip stores
// them: one byte per sample, or two little-endian ones above 8 bits) into
// `planes` with one read. A vector kept from frame to frame is not
// reallocated. Frame parameters after "FRAME " are skipped, whatever their
// length. 1: a frame; 0: clean end of the clip; -1: `error` says what is wrong.
int ReadY4mFrame(std::FILE* in, const Y4mFormat& format, std::vector<std::uint8_t>& planes, std::string& error);
// Reads only a frame's header, up to its planes: 1, 0 at the clean end of
// the clip, -1 with `error` saying what is wrong.
int ReadY4mFrameHeader(std::FILE* in, std::string& error);

// Writes the header line exactly as it was read, and frames as "FRAME" and
// their planes, each with one write.
bool WriteY4mHeader(std::FILE* out, const Y4mFormat& format);
bool WriteY4mFrame(std::FILE* out, const Y4mFormat& format, std::span<const std::uint8_t> planes);

// Planes <-> a frame of YcPixels whose lines lie `pitch` pixels apart; the
// fastest path the CPU allows (see yc_convert.h), allocating nothing.
void PlanesToYc(const Y4mFormat& format, std::span<const std::uint8_t> planes, YcPixel* frame, int pitch);
void YcToPlanes(const Y4mFormat& format, const YcPixel* frame, int pitch, std::span<std::uint8_t> planes);

// ---- the scaling rule above, one sample at a time

inline constexpr int kHostBits = 12;
inline constexpr int kHostChromaZero = 2048;  // 2^(12-1): neutral chroma, shifted to 0
constexpr int SampleMax(int bits) { return (1 << bits) - 1; }
constexpr int ShiftUp(int bits) { return bits < kHostBits ? kHostBits - bits : 0; }
constexpr int ShiftDown(int bits) { return bits > kHostBits ? bits - kHostBits : 0; }
// 2^(k-1), the half that makes a right shift by k round; 0 for k = 0.
constexpr int HalfOf(int k) { return k > 0 ? 1 << (k - 1) : 0; }

constexpr std::int16_t LumaToHost(int sample, int bits) {
    const int s = sample < SampleMax(bits) ? sample : SampleMax(bits);
    return std::int16_t(((s << ShiftUp(bits)) + HalfOf(ShiftDown(bits))) >> ShiftDown(bits));
}
constexpr std::int16_t ChromaToHost(int sample, int bits) {
    return std::int16_t(LumaToHost(sample, bits) - kHostChromaZero);
}

// Back from the host's 12 bits: a value of 0..4096, shifted up to N bits
// above 12 and kept within 0..2^N - 1.
constexpr int SampleFromHost12(int v, int bits) {
    const int in_range = v < 0 ? 0 : v > 4096 ? 4096 : v;
    const int s = in_range << ShiftDown(bits);
    return s < SampleMax(bits) ? s : SampleMax(bits);
}

// The sample for the mean of 2^log2_count components adding up to `sum`:
// one rounding of sum / 2^(log2_count + ShiftUp); >> on a negative int is a
// floor division in C++20. A single component has log2_count 0.
constexpr int LumaFromHost(std::int32_t sum, int bits, int log2_count = 0) {
    const int k = ShiftUp(bits) + log2_count;
    return SampleFromHost12((sum + HalfOf(k)) >> k, bits);
}
constexpr int ChromaFromHost(std::int32_t sum, int bits, int log2_count = 0) {
    const int k = ShiftUp(bits) + log2_count;
    const int zero = kHostChromaZero >> ShiftUp(bits);  // 2^(N-1) at N <= 12, else 2048 before the shift
    return SampleFromHost12(((sum + HalfOf(k)) >> k) + zero, bits);
}
