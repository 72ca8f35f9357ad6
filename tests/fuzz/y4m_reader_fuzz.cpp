// The clip reader, fed through a FILE* as the host reads a clip: the header,
// then frames until the end or an error. What the host would write (the
// header, then each frame through the host's pixels and back) must read back
// as the same format with the same frames, and the samples must survive:
// exactly up to 12 bits (a word above 2^N - 1 reads as 2^N - 1), within
// 2^(N-13) deeper. A second pass through the host's pixels changes nothing.
// Frames larger than kMaxFrameBytes are not read, so memory stays bounded;
// their header is still checked.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/y4m/y4m.h"

namespace {
constexpr std::size_t kMaxFrameBytes = std::size_t(4) << 20;

// The host's frame: lines at a pitch rounded up to 16 pixels.
int HostPitch(const Y4mFormat& format) { return (format.width + 15) / 16 * 16; }

void CheckSamplesSurvive(const Y4mFormat& format, const std::vector<std::uint8_t>& in,
                         const std::vector<std::uint8_t>& back) {
    FUZZ_CHECK(back.size() == in.size());
    const int tolerance = format.bits <= 12 ? 0 : 1 << (format.bits - 13);
    const int max = SampleMax(format.bits);
    for (std::size_t i = 0; i < format.FrameBytes() / format.SampleBytes(); ++i) {
        const int s = std::min(SampleAt(in.data(), i, format.SampleBytes()), max);
        FUZZ_CHECK(std::abs(SampleAt(back.data(), i, format.SampleBytes()) - s) <= tolerance);
    }
}

// Through the host's pixels and back.
std::vector<std::uint8_t> ThroughHost(const Y4mFormat& format, const std::vector<std::uint8_t>& planes) {
    const int pitch = HostPitch(format);
    std::vector<YcPixel> frame(std::size_t(pitch) * format.height);
    PlanesToYc(format, planes, frame.data(), pitch);
    std::vector<std::uint8_t> back(format.FrameBytes());
    YcToPlanes(format, frame.data(), pitch, back);
    return back;
}

// The bytes as a stream, read in place; fmemopen takes no empty buffer.
std::FILE* OpenInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    return std::tmpfile();
}

void CheckSameFormat(const Y4mFormat& a, const Y4mFormat& b) {
    FUZZ_CHECK(a.header == b.header);
    FUZZ_CHECK(a.width == b.width && a.height == b.height);
    FUZZ_CHECK(a.chroma == b.chroma && a.bits == b.bits);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = OpenInput(data, size);
    if (!in) return 0;

    Y4mFormat format;
    const std::string problem = ReadY4mHeader(in, format);
    if (!problem.empty()) {
        std::fclose(in);
        return 0;
    }
    // The header is the first line, read up to its newline and no further.
    const void* newline = std::memchr(data, '\n', size);
    FUZZ_CHECK(newline != nullptr);
    const std::size_t line_bytes = std::size_t(static_cast<const std::uint8_t*>(newline) - data);
    FUZZ_CHECK(format.header == std::string(reinterpret_cast<const char*>(data), line_bytes));
    FUZZ_CHECK(std::ftell(in) == long(line_bytes + 1));
    FUZZ_CHECK(format.width >= 1 && format.width <= kMaxClipWidth);
    FUZZ_CHECK(format.height >= 1 && format.height <= kMaxClipHeight);
    FUZZ_CHECK(format.bits >= 8 && format.bits <= 16);

    // What the host writes: the header byte for byte, then each frame read.
    char* written = nullptr;
    std::size_t written_size = 0;
    std::FILE* out = open_memstream(&written, &written_size);
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(WriteY4mHeader(out, format));
    std::vector<std::vector<std::uint8_t>> frames_out;
    if (format.FrameBytes() <= kMaxFrameBytes) {
        std::vector<std::uint8_t> planes;
        std::string error;
        int got;
        while ((got = ReadY4mFrame(in, format, planes, error)) == 1) {
            FUZZ_CHECK(planes.size() == format.FrameBytes());
            const std::vector<std::uint8_t> back = ThroughHost(format, planes);
            CheckSamplesSurvive(format, planes, back);
            FUZZ_CHECK(ThroughHost(format, back) == back);
            FUZZ_CHECK(WriteY4mFrame(out, format, back));
            frames_out.push_back(back);
        }
        FUZZ_CHECK(got == 0 || !error.empty());
    }
    std::fclose(in);
    FUZZ_CHECK(std::fclose(out) == 0);
    FUZZ_CHECK(written_size >= line_bytes + 1);
    FUZZ_CHECK(std::memcmp(written, data, line_bytes + 1) == 0);

    // The output reads back as the same format with the same frames.
    std::FILE* again_in = fmemopen(written, written_size, "rb");
    FUZZ_CHECK(again_in != nullptr);
    Y4mFormat again;
    FUZZ_CHECK(ReadY4mHeader(again_in, again).empty());
    CheckSameFormat(format, again);
    std::vector<std::uint8_t> planes;
    std::string error;
    for (const auto& frame : frames_out) {
        FUZZ_CHECK(ReadY4mFrame(again_in, again, planes, error) == 1);
        FUZZ_CHECK(planes == frame);
    }
    FUZZ_CHECK(ReadY4mFrame(again_in, again, planes, error) == 0);
    std::fclose(again_in);
    std::free(written);
    return 0;
}
