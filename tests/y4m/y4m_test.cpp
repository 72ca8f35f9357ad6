// The clip format: header fields, the exact scaling at every depth, the
// chroma block averaging, and a round trip of every layout and depth through
// the host's pixels and through the file format.
#include "tools/y4m/y4m.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {
// Each good line gives the size, layout and depth it must set; each bad one gives text that its
// error must contain. The rows mark the accepted ranges: width 4096 passes and 4097 fails, a
// header with no C tag is 8-bit 4:2:0, and depth suffixes run from p9 to p16 in lower case only.
// Mono drops the p, and 8 bits takes no suffix, so C420p8 and C420P10 both fail.
TEST(Y4mHeader, ReadsLayoutAndDepthAndNamesEachProblem) {
    struct Case {
        const char* line;
        const char* problem;  // "" when the header is good
        int width, height;
        Chroma chroma;
        int bits;
    };
    const Case cases[] = {
        {"YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", "", 320, 240, Chroma::k420, 8},
        {"YUV4MPEG2 W5 H3", "", 5, 3, Chroma::k420, 8},  // no C: 4:2:0
        {"YUV4MPEG2 W5 H3 C420paldv", "", 5, 3, Chroma::k420, 8},
        {"YUV4MPEG2 W5 H3 C420mpeg2", "", 5, 3, Chroma::k420, 8},
        {"YUV4MPEG2 W5 H3 C422", "", 5, 3, Chroma::k422, 8},
        {"YUV4MPEG2 W4096 H1 C444", "", 4096, 1, Chroma::k444, 8},
        {"YUV4MPEG2 W5 H3 Cmono", "", 5, 3, Chroma::kMono, 8},
        {"YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420p10 XYSCSS=420P10 XCOLORRANGE=LIMITED", "", 64, 48, Chroma::k420, 10},
        {"YUV4MPEG2 W5 H3 C420p9", "", 5, 3, Chroma::k420, 9},
        {"YUV4MPEG2 W5 H3 C420p16", "", 5, 3, Chroma::k420, 16},
        {"YUV4MPEG2 W5 H3 C422p12", "", 5, 3, Chroma::k422, 12},
        {"YUV4MPEG2 W5 H3 C422p14", "", 5, 3, Chroma::k422, 14},
        {"YUV4MPEG2 W5 H3 C444p10", "", 5, 3, Chroma::k444, 10},
        {"YUV4MPEG2 W5 H3 C444p16", "", 5, 3, Chroma::k444, 16},
        {"YUV4MPEG2 W5 H3 Cmono9", "", 5, 3, Chroma::kMono, 9},
        {"YUV4MPEG2 W5 H3 Cmono12", "", 5, 3, Chroma::kMono, 12},
        {"YUV4MPEG2 W5 H3 Cmono16 XCOLORRANGE=FULL", "", 5, 3, Chroma::kMono, 16},
        {"YUV4MPEG2 W5 H3 C420p10 C422", "", 5, 3, Chroma::k422, 8},  // the last tag counts, depth and all
        {"YUV4MPEG W5 H3", "no YUV4MPEG2 signature", 0, 0, {}, 0},
        {"RIFF", "no YUV4MPEG2 signature", 0, 0, {}, 0},
        {"YUV4MPEG2 H3", "no width or height", 0, 0, {}, 0},
        {"YUV4MPEG2 W4097 H3", "width '4097'", 0, 0, {}, 0},
        {"YUV4MPEG2 W0 H3", "width '0'", 0, 0, {}, 0},
        {"YUV4MPEG2 W5x H3", "width '5x'", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H-3", "height '-3'", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 C420p11", "colour format C420p11 is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 C420p8", "C420p8 is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 Cmono14", "Cmono14 is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 C411", "C411 is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 C444alpha", "C444alpha is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2 W5 H3 C420P10", "C420P10 is not supported", 0, 0, {}, 0},
        {"YUV4MPEG2W5 H3", "malformed header", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        Y4mFormat format;
        const std::string problem = ParseY4mHeader(c.line, format);
        // An empty problem marks a header that must parse; the test reads its first character
        // rather than comparing the pointer.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.line;
            EXPECT_EQ(format.width, c.width) << c.line;
            EXPECT_EQ(format.height, c.height) << c.line;
            EXPECT_EQ(format.chroma, c.chroma) << c.line;
            EXPECT_EQ(format.bits, c.bits) << c.line;
            // The parsed format keeps the header line exactly as given, unknown fields included,
            // so that it can be written back unchanged.
            EXPECT_EQ(format.header, c.line);
        } else {
            // Bad headers are matched by substring, so the message may wrap the named problem in
            // more context, such as the offending token in quotes.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << " -> " << problem;
        }
    }
    Y4mFormat format;
    // An unsupported colour tag also lists the layouts and depths that are accepted.
    EXPECT_NE(ParseY4mHeader("YUV4MPEG2 W5 H3 C411", format).find("420, 422 or 444 with p9, p10, p12, p14 or p16"),
              std::string::npos);
}

// Traced for 5x3: luma has 15 samples. Each 4:2:0 chroma plane is ceil(5/2) x ceil(3/2) = 3x2, and
// each 4:2:2 one is 3x3. Every sample above 8 bits takes two bytes, so C422p9 is 2 * (15 + 18) =
// 66 bytes.
TEST(Y4mHeader, FrameSizeAndNameFollowTheDepth) {
    struct Case {
        const char* line;
        std::size_t frame_bytes;
        const char* name;
    };
    const Case cases[] = {
        {"YUV4MPEG2 W5 H3 C420", 15 + 2 * 3 * 2, "4:2:0"},
        {"YUV4MPEG2 W5 H3 C420p10", 2 * (15 + 2 * 3 * 2), "4:2:0 10-bit"},
        {"YUV4MPEG2 W5 H3 C422p9", 2 * (15 + 2 * 3 * 3), "4:2:2 9-bit"},
        {"YUV4MPEG2 W5 H3 C444p16", 2 * 3 * 15, "4:4:4 16-bit"},
        {"YUV4MPEG2 W5 H3 Cmono12", 2 * 15, "mono 12-bit"},
    };
    for (const Case& c : cases) {
        Y4mFormat format;
        ASSERT_EQ(ParseY4mHeader(c.line, format), "");
        EXPECT_EQ(format.FrameBytes(), c.frame_bytes) << c.line;
        EXPECT_EQ(format.Name(), c.name);
    }
}

// Every sample value of every depth: exact up to 12 bits, within 2^(N-13)
// above. Values above 2^N - 1, which a 16-bit word can hold, read as 2^N - 1.
TEST(Y4mScaling, EverySampleOfEveryDepthComesBack) {
    for (int bits = 8; bits <= 16; ++bits) {
        // Host values have 12-bit resolution, so depths up to 12 come back exactly. Above that,
        // one host step spans 2^(N-12) samples, and rounding to the nearest step misses by at most
        // half a step: 8 at 16 bits, 1 at 13.
        const int tolerance = bits <= 12 ? 0 : 1 << (bits - 13);
        for (int s = 0; s <= SampleMax(bits); ++s) {
            ASSERT_LE(std::abs(LumaFromHost(LumaToHost(s, bits), bits) - s), tolerance) << bits << "-bit " << s;
            ASSERT_LE(std::abs(ChromaFromHost(ChromaToHost(s, bits), bits) - s), tolerance) << bits << "-bit " << s;
        }
        // A 16-bit word can hold more than the depth allows. Both the first value past the maximum
        // and the largest word must convert as the maximum does.
        for (int s : {SampleMax(bits) + 1, 65535}) {
            EXPECT_EQ(LumaToHost(s, bits), LumaToHost(SampleMax(bits), bits)) << bits;
            EXPECT_EQ(ChromaToHost(s, bits), ChromaToHost(SampleMax(bits), bits)) << bits;
        }
    }
}

// The same levels at every depth: white 255 << (N - 8) is 4080, neutral
// chroma 0; samples rounded and clamped back.
TEST(Y4mScaling, ValuesByHand) {
    struct ToHost {
        int bits, sample;
        std::int16_t luma, chroma;
    };
    // The rows trace the scaling. At 8 bits luma is s << 4 (255 -> 4080) and chroma is (s - 128)
    // << 4 (0 -> -2048). At 10 bits a sample is multiplied by 4, so 1023 -> 4092, and 12 bits is
    // unchanged. At 14 bits a sample is divided by 4, rounding half up, so 2 -> 1 and 1 -> 0. At
    // 16 bits it is divided by 16 the same way, so 8 -> 1, 7 -> 0 and 65535 -> 4096. The last four
    // rows are out of range and convert as the maximum.
    const ToHost to_host[] = {
        {8, 0, 0, -2048},    {8, 255, 4080, 2032},    {8, 128, 2048, 0},        {10, 1020, 4080, 2032},
        {10, 1023, 4092, 2044}, {10, 512, 2048, 0},   {9, 511, 4088, 2040},     {12, 4095, 4095, 2047},
        {12, 1, 1, -2047},   {14, 16320, 4080, 2032}, {14, 2, 1, -2047},        {14, 1, 0, -2048},
        {16, 65280, 4080, 2032}, {16, 65535, 4096, 2048}, {16, 32768, 2048, 0}, {16, 7, 0, -2048},
        {16, 8, 1, -2047},   {10, 1024, 4092, 2044},  {10, 65535, 4092, 2044},  {12, 4096, 4095, 2047},
    };
    for (const ToHost& c : to_host) {
        EXPECT_EQ(LumaToHost(c.sample, c.bits), c.luma) << c.bits << "-bit " << c.sample;
        EXPECT_EQ(ChromaToHost(c.sample, c.bits), c.chroma) << c.bits << "-bit " << c.sample;
    }
    struct Back {
        int bits;
        std::int16_t value;
        int luma, chroma;
    };
    // The rows trace the way back. At 8 bits luma is (v + 8) >> 4 clamped to 0..255, so 7 -> 0 and
    // 8 -> 1. Chroma is 128 plus v / 16 rounded half up, so -8 -> 128 and -9 -> 127, and 1996 is
    // 124.75 steps, giving 125 and 253. At 16 bits a value is multiplied by 16, so 4095 -> 65520
    // and 1 -> 16 (chroma 32784), while 4096 clamps to 65535.
    const Back back[] = {
        {8, 0, 0, 128},        {8, 7, 0, 128},        {8, 8, 1, 129},         {8, -8, 0, 128},
        {8, -9, 0, 127},       {8, 4080, 255, 255},   {8, 4087, 255, 255},    {8, 4088, 255, 255},
        {8, 2032, 127, 255},   {8, -2048, 0, 0},      {8, -2056, 0, 0},       {8, 32767, 255, 255},
        {8, -32768, 0, 0},     {8, 1996, 125, 253},   {10, 4093, 1023, 1023}, {10, 4094, 1023, 1023},
        {10, 2, 1, 513},       {10, 1, 0, 512},       {10, -2, 0, 512},       {10, -3, 0, 511},
        {12, 4095, 4095, 4095}, {12, 4096, 4095, 4095}, {12, -1, 0, 2047},    {12, 2047, 2047, 4095},
        {16, 4096, 65535, 65535}, {16, 4095, 65520, 65535}, {16, 2047, 32752, 65520}, {16, 1, 16, 32784},
        {16, -1, 0, 32752},    {16, -2048, 0, 0},     {14, 4096, 16383, 16383}, {14, 3, 12, 8204},
    };
    for (const Back& c : back) {
        EXPECT_EQ(LumaFromHost(c.value, c.bits), c.luma) << c.bits << "-bit " << c.value;
        EXPECT_EQ(ChromaFromHost(c.value, c.bits), c.chroma) << c.bits << "-bit " << c.value;
    }
}

// The correction keeps the two high bytes of a product and shifts left by 2:
// it clears the two low bits of every component it writes. A 10-bit clip
// has none to lose; a 12-bit one loses those of its samples, nothing more.
TEST(Y4mScaling, ClearingTwoLowBitsCostsTenBitsNothing) {
    // Below 12 bits a sample enters the host by a left shift of 12 - N. Up to 10 bits that shift
    // is at least 2, so clearing two bits never loses anything.
    for (int bits : {8, 9, 10, 11, 12}) {
        for (int s = 0; s <= SampleMax(bits); ++s) {
            // The shift binds before &. At 11 bits 3 >> 1 = 1, so only the lowest sample bit is
            // lost; at 12 bits 3 >> 0 = 3, so the lowest two are lost.
            const int lost = bits <= 10 ? 0 : s & 3 >> (12 - bits);
            ASSERT_EQ(LumaFromHost(LumaToHost(s, bits) & ~3, bits), s - lost) << bits << "-bit " << s;
            ASSERT_EQ(ChromaFromHost(ChromaToHost(s, bits) & ~3, bits), s - lost) << bits << "-bit " << s;
        }
    }
}

// A chroma sample from the sum of its 2x2 block (log2 count 2), rounded once.
TEST(Y4mScaling, BlockMeansRoundOnce) {
    // The third argument is the log2 of how many host values the sum covers, so each sum here
    // stands for a mean of four. At 16 bits a sum of 4 * 4095 + 2 lies far above chroma's top of
    // 2047 and clamps to 65535. A sum of -4 * 2049 lies below -2048 and clamps to 0.
    struct Case {
        int bits;
        std::int32_t sum;
        int chroma;
    };
    const Case cases[] = {
        {8, -6144, 32},    // mean -1536 = 16 * -96
        {10, -6144, 128},  // -1536 / 4 + 512
        {12, -6144, 512},
        {16, -6144, 8192},
        {8, 7, 128},       // mean 1.75: less than half an 8-bit step
        {10, 7, 512},
        {12, 7, 2050},     // rounds to 2
        {16, 7, 32800},    // 2050 * 16
        {12, -7, 2046},    // -1.75 rounds to -2
        {12, -2, 2048},    // -0.5 rounds up
        {16, -2, 32768},
        {8, 4 * 4087, 255},  // clamped
        {16, 4 * 4095 + 2, 65535},
        {16, -4 * 2049, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromaFromHost(c.sum, c.bits, 2), c.chroma) << c.bits << "-bit sum " << c.sum;
}

// 3x3 at 4:2:0: chroma 2x2; the blocks are 2x2, 1x2, 2x1 and 1x1.
TEST(Y4mScaling, ChromaIsReplicatedAndAveragedOverItsBlock) {
    Y4mFormat format;
    ASSERT_EQ(ParseY4mHeader("YUV4MPEG2 W3 H3 C420", format), "");
    // Nine luma bytes come first, then a 2x2 Cb plane and a 2x2 Cr plane, all starting at the
    // neutral 128; only Cb gets distinct values.
    std::vector<std::uint8_t> planes(9 + 4 + 4, 128);
    planes[9] = 0, planes[10] = 10, planes[11] = 20, planes[12] = 255;  // Cb
    // The pitch is 4 for a width of 3, so each row carries one pixel outside the picture that the
    // conversion must skip.
    std::vector<YcPixel> frame(4 * 3);
    PlanesToYc(format, planes, frame.data(), 4);
    // Each chroma sample is copied unchanged over its block. Cb 10 becomes (10 - 128) * 16 = -1888
    // in column 2 of rows 0 and 1. Cb 20 becomes -1728 in columns 0 and 1 of row 2.
    const std::int16_t expected_cb[3][3] = {{-2048, -2048, -1888}, {-2048, -2048, -1888}, {-1728, -1728, 2032}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(frame[4 * y + x].cb, expected_cb[y][x]) << x << "," << y;

    // Averages: (-2048 -2048 -2048 +0) / 4 = -1536 -> 32; (-1888 + 16) / 2 = -936 -> 70 (-58.5 rounds up);
    // -1728 and 0 -> -864 -> 74; 2032 -> 255.
    frame[4 * 1 + 1].cb = 0;
    // Pixel (2, 1) shares block (1, 0) with pixel (2, 0), which still holds -1888.
    frame[4 * 1 + 2].cb = 16;
    // Pixel (1, 2) shares block (0, 1) with pixel (0, 2), which holds -1728.
    frame[4 * 2 + 1].cb = 0;
    // Each block is averaged only over its pixels inside the picture: the edge blocks divide by 2
    // and the corner block by 1.
    YcToPlanes(format, frame.data(), 4, planes);
    EXPECT_EQ(planes[9], 32);
    EXPECT_EQ(planes[10], 70);
    EXPECT_EQ(planes[11], 74);
    EXPECT_EQ(planes[12], 255);
}

// Random samples of the clip's depth.
std::vector<std::uint8_t> RandomPlanes(const Y4mFormat& format, std::mt19937& rng) {
    // The buffer is sized in bytes and filled one sample at a time, so a deep sample's two bytes
    // are written together.
    std::vector<std::uint8_t> planes(format.FrameBytes());
    const std::size_t samples = format.FrameBytes() / format.SampleBytes();
    for (std::size_t i = 0; i < samples; ++i) {
        // The modulus is unsigned and one above the maximum, so each sample falls between 0 and
        // SampleMax inclusive.
        PutSample(planes.data(), i, format.SampleBytes(), int(rng() % (SampleMax(format.bits) + 1u)));
    }
    return planes;
}

// Odd sizes in every layout and depth, a pitch beyond the width, and the file
// format: read, through the host's pixels, and written, the clip comes back
// byte for byte up to 12 bits and within 2^(N-13) above.
TEST(Y4mStream, EveryLayoutAndDepthRoundTripsThroughHostPixels) {
    // A fixed seed makes any failing frame come back on the next run.
    std::mt19937 rng(1234);
    const char* layouts[] = {"420jpeg", "422", "444", "mono"};
    const char* depths[] = {"", "p9", "p10", "p12", "p14", "p16"};
    const int sizes[][2] = {{1, 1}, {3, 5}, {5, 3}, {17, 1}, {1, 17}, {33, 7}};
    for (const char* layout : layouts) {
        for (const char* depth : depths) {
            for (const auto& size : sizes) {
                // 420jpeg at 8 bits, 420p10, mono10 ...
                const std::string base = *depth ? std::string(layout).substr(0, 3) : layout;
                // Mono tags drop the p: depth + 1 skips it, so mon with p12 gives mono12.
                const std::string tag = base == "mon" ? std::string("mono") + (depth + 1) : base + depth;
                const std::string header = "YUV4MPEG2 W" + std::to_string(size[0]) + " H" + std::to_string(size[1]) +
                                           " F30000:1001 C" + tag;
                // mono14 is a tag the header parser refuses.
                if (tag == "mono14") continue;  // no such tag
                SCOPED_TRACE(header);
                Y4mFormat format;
                ASSERT_EQ(ParseY4mHeader(header, format), "");
                std::FILE* clip = std::tmpfile();
                ASSERT_NE(clip, nullptr);
                std::vector<std::uint8_t> frames[2];
                std::fprintf(clip, "%s\n", header.c_str());
                for (int f = 0; f < 2; ++f) {
                    frames[f] = RandomPlanes(format, rng);
                    // The second frame header carries parameters, which the reader must skip to
                    // reach the samples.
                    std::fputs(f == 0 ? "FRAME\n" : "FRAME Ixyz\n", clip);
                    std::fwrite(frames[f].data(), 1, frames[f].size(), clip);
                }
                std::rewind(clip);

                Y4mFormat read;
                ASSERT_EQ(ReadY4mHeader(clip, read), "");
                std::FILE* copy = std::tmpfile();
                ASSERT_TRUE(WriteY4mHeader(copy, read));
                std::vector<std::uint8_t> planes, back;
                // Three spare pixels per row check that both conversions step by the pitch and not
                // by the width.
                const int pitch = size[0] + 3;
                std::vector<YcPixel> pixels(std::size_t(pitch) * size[1]);
                std::string error;
                const int tolerance = format.bits <= 12 ? 0 : 1 << (format.bits - 13);
                for (int f = 0; f < 2; ++f) {
                    // Reading must return exactly the bytes written, before any conversion.
                    ASSERT_EQ(ReadY4mFrame(clip, read, planes, error), 1) << error;
                    ASSERT_EQ(planes, frames[f]);
                    PlanesToYc(read, planes, pixels.data(), pitch);
                    // Back is zeroed for every frame, so nothing left from the previous frame can
                    // pass for converted output.
                    back.assign(read.FrameBytes(), 0);
                    YcToPlanes(read, pixels.data(), pitch, back);
                    // The whole frame must match up to 12 bits; the per-sample loop below checks
                    // the bound at every depth.
                    if (tolerance == 0) EXPECT_EQ(back, frames[f]) << "frame " << f;
                    const int bytes = read.SampleBytes();
                    for (std::size_t i = 0; i < read.FrameBytes() / bytes; ++i)
                        ASSERT_LE(std::abs(SampleAt(back.data(), i, bytes) - SampleAt(frames[f].data(), i, bytes)),
                                  tolerance)
                            << i;
                    ASSERT_TRUE(WriteY4mFrame(copy, read, back));
                }
                // After the last frame, 0 marks a clean end of the file, as opposed to the -1 of
                // an error.
                EXPECT_EQ(ReadY4mFrame(clip, read, planes, error), 0);
                std::fclose(clip);

                // The copy reads back as the same format with the same frames.
                std::rewind(copy);
                Y4mFormat again;
                ASSERT_EQ(ReadY4mHeader(copy, again), "");
                // The header is written back verbatim, frame rate included, so it equals the
                // string built above.
                EXPECT_EQ(again.header, header);
                int frames_again = 0;
                while (ReadY4mFrame(copy, again, planes, error) == 1) ++frames_again;
                EXPECT_EQ(frames_again, 2);
                std::fclose(copy);
            }
        }
    }
}

// Whatever a header holds that the reader accepts, a NUL byte too, is
// written back byte for byte; the longest accepted header is 4096 bytes.
TEST(Y4mStream, HeadersAreWrittenBackByteForByte) {
    // The first header keeps its embedded NUL through the explicit length of 27. The second has a
    // double space, a tab and a question mark. The third is 17 characters plus 4079 x's, exactly
    // 4096 bytes.
    const std::string headers[] = {
        std::string("YUV4MPEG2 W2 H2 C444p12 X\0Y", 27),
        "YUV4MPEG2 W2 H2  C420jpeg X\tI? ",
        "YUV4MPEG2 W2 H2 X" + std::string(4096 - 17, 'x'),
    };
    for (const std::string& header : headers) {
        std::FILE* clip = std::tmpfile();
        std::fwrite(header.data(), 1, header.size(), clip);
        std::fputc('\n', clip);
        std::rewind(clip);
        Y4mFormat format;
        ASSERT_EQ(ReadY4mHeader(clip, format), "") << header.size();
        std::fclose(clip);

        std::FILE* copy = std::tmpfile();
        ASSERT_TRUE(WriteY4mHeader(copy, format));
        std::rewind(copy);
        // The buffer asks for one byte beyond the expected length, so any extra output after the
        // newline shows up as a mismatch.
        std::string written(header.size() + 2, '?');
        written.resize(std::fread(written.data(), 1, written.size(), copy));
        EXPECT_EQ(written, header + "\n");
        std::fclose(copy);
    }
    std::FILE* clip = std::tmpfile();
    // Sixteen fewer x's leave 4080 after the 17-character prefix: 4097 bytes, one past the limit.
    std::fprintf(clip, "YUV4MPEG2 W2 H2 X%s\n", std::string(4096 - 16, 'x').c_str());
    std::rewind(clip);
    Y4mFormat format;
    EXPECT_EQ(ReadY4mHeader(clip, format), "header line too long");
    std::fclose(clip);
}

// The first frame header carries a mebibyte of parameters and the second has an empty list after
// its space. The reader must pass over both to reach the 27 payload bytes.
TEST(Y4mStream, FrameParametersOfAnyLengthAreSkipped) {
    const std::string frame(5 * 3 + 2 * 3 * 2, 'x');  // 5x3 at 4:2:0: 27 bytes
    std::FILE* clip = std::tmpfile();
    std::fputs("YUV4MPEG2 W5 H3\n", clip);
    std::fputs("FRAME ", clip);
    const std::string parameters(1 << 20, 'p');  // more than any line buffer
    std::fwrite(parameters.data(), 1, parameters.size(), clip);
    std::fputc('\n', clip);
    std::fwrite(frame.data(), 1, frame.size(), clip);
    std::fputs("FRAME \n", clip);
    std::fwrite(frame.data(), 1, frame.size(), clip);
    std::rewind(clip);
    Y4mFormat format;
    ASSERT_EQ(ReadY4mHeader(clip, format), "");
    std::vector<std::uint8_t> planes;
    std::string error;
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(ReadY4mFrame(clip, format, planes, error), 1) << error;
        EXPECT_EQ(std::string(planes.begin(), planes.end()), frame);
    }
    EXPECT_EQ(ReadY4mFrame(clip, format, planes, error), 0);
    std::fclose(clip);
}

// A frame header followed by nothing is a truncated frame of 0 bytes, not a clean end. The marker
// must be exactly FRAME followed by a space or a newline. So FRAMX, FRAMES, a bare FRA at the end,
// parameters with no closing newline, and a blank line before FRAME are each malformed.
TEST(Y4mStream, FramesThatEndEarlyOrLackTheirHeaderAreErrors) {
    struct Case {
        std::string body;
        const char* problem;
    };
    const std::string frame(5 * 3 + 2 * 3 * 2, 'x');  // 5x3 at 4:2:0: 27 bytes
    const Case cases[] = {
        {"FRAME\n" + frame.substr(0, 26), "truncated frame: 26 of 27 bytes"},
        {"FRAME\n" + frame + "FRAME\n", "truncated frame: 0 of 27 bytes"},
        {"FRAME\n" + frame + "FRAMX\n" + frame, "malformed frame header"},
        {"FRAME\n" + frame + "FRAMES\n" + frame, "malformed frame header"},
        {"FRAME\n" + frame + "FRA", "malformed frame header"},
        {"FRAME\n" + frame + "FRAME Ixyz", "malformed frame header"},  // parameters without an end
        {"FRAME\n" + frame + "\nFRAME\n" + frame, "malformed frame header"},
    };
    for (const Case& c : cases) {
        std::FILE* clip = std::tmpfile();
        std::fputs("YUV4MPEG2 W5 H3\n", clip);
        std::fwrite(c.body.data(), 1, c.body.size(), clip);
        std::rewind(clip);
        Y4mFormat format;
        ASSERT_EQ(ReadY4mHeader(clip, format), "");
        std::vector<std::uint8_t> planes;
        std::string error;
        int got;
        // Good frames before the bad one are read and dropped; only the first result other than 1
        // is checked.
        while ((got = ReadY4mFrame(clip, format, planes, error)) == 1) {}
        EXPECT_EQ(got, -1) << c.problem;
        EXPECT_EQ(error, c.problem);
        std::fclose(clip);
    }
}
}  // namespace
