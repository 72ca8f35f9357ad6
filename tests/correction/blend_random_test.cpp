// Every path against the reference on random lines, and whole frames
// through ProcessFrame forced onto every path against frames built from
// BlendLine_c. Guard components around every line and the buffer must
// come back unchanged; lines start at odd 2-byte offsets, never assumed
// 16-byte aligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "correction/column_gain_table.h"
#include "correction/process_frame.h"
#include "tests/correction/blend_paths.h"
#include "tests/correction/page_end_buffer.h"

namespace {
constexpr std::int32_t kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,   14,   15,   16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,  28,  29,   30,   31,   32,
                                    33, 34, 35, 36, 37, 38, 39, 40, 719, 720, 1921, 4095, 4096, 4100};
// 0, 256 and 65792 take the shortcuts, 65536 too (0 in its low 16 bits).
constexpr std::int32_t kStrengths[] = {0, 1, 128, 200, 255, 256, 300, -5, 65536, 65792, 70000};
constexpr std::int16_t kGuard = 0x5a5a;

std::int16_t RandomGain(std::mt19937& rng) {
    switch (rng() % 6) {
        case 0: return 0;
        case 1: return std::int16_t(-std::int32_t(rng() % 32768));  // negative
        case 2: return std::int16_t(32738 + rng() % 30);            // above 32737
        default: return std::int16_t(rng());                        // anything
    }
}

struct BlendLineRandom : PathTest<BlendPath> {};
INSTANTIATE_TEST_SUITE_P(BlendPaths, BlendLineRandom, ::testing::ValuesIn(kBlendPaths), PathName<BlendPath>);

TEST_P(BlendLineRandom, MatchesTheReference) {
    std::mt19937 rng(20261211);
    const BlendPath& path = GetParam();
    for (std::int32_t count : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97,
                               100, 127, 128, 129, 2157, 12288}) {
        for (int offset = 1; offset <= 9; offset += 2) {  // 2-byte steps off any vector boundary
            for (std::int32_t strength : kStrengths) {  // the shortcuts' and others
                std::vector<std::int16_t> line(offset + count + 16), gains(count);
                for (auto& v : line) v = std::int16_t(rng());
                for (int i = 0; i < offset; ++i) line[i] = kGuard;
                for (std::size_t i = offset + count; i < line.size(); ++i) line[i] = kGuard;
                for (auto& g : gains) g = RandomGain(rng);
                const MultiplierRows rows(gains, count);
                std::vector<std::int16_t> expected = line;
                const BlendWeights w = WeightsForStrength(strength);
                BlendLine_c(expected.data() + offset, rows.Rows(), count, w.k1, w.k2);
                KernelForWeights(*path.kernels, w)(line.data() + offset, rows.Rows(), count, w.k1, w.k2);
                ASSERT_EQ(line, expected)
                    << path.name << ", count " << count << ", offset " << offset << ", strength " << strength;
            }
        }
    }
}

// The shortcuts against the reference for every 16-bit value: over 24
// rounds each value falls 8 times on a luminance, with gains spread over the
// 16-bit range, and 16 times on a colour component (a one-off run of every
// value with every multiplier found no difference either).
TEST_P(BlendLineRandom, ShortcutsMatchTheReferenceForEveryValue) {
    constexpr std::int32_t kCount = 65536;
    std::vector<std::int16_t> values(kCount), gains(kCount);
    const BlendPath& path = GetParam();
    for (std::int32_t round = 0; round < 24; ++round) {
        for (std::int32_t j = 0; j < kCount; ++j) values[j] = std::int16_t(j + round);
        for (std::int32_t j = 0; j < kCount; ++j) gains[j] = std::int16_t(std::uint32_t(j) * 40503u + std::uint32_t(round) * 2731u);
        const MultiplierRows rows(gains, kCount);
        for (const BlendWeights w : {kFullStrength, kZeroStrength}) {
            std::vector<std::int16_t> expected = values, line = values;
            BlendLine_c(expected.data(), rows.Rows(), kCount, w.k1, w.k2);
            KernelForWeights(*path.kernels, w)(line.data(), rows.Rows(), kCount, w.k1, w.k2);
            ASSERT_EQ(line, expected) << path.name << ", k1 " << w.k1 << ", round " << round;
        }
    }
}

// Lines and multiplier rows that end where an inaccessible page begins, at
// every length up to three steps of the widest path and around the length
// from which the AVX2 path reads the gains instead of the component row:
// nothing past any of them may be read or written, not even by a masked
// vector access.
TEST_P(BlendLineRandom, NothingPastTheLineOrTheRowsIsTouched) {
    std::mt19937 rng(97);
    std::vector<std::int32_t> counts;
    for (std::int32_t count = 1; count <= 300; ++count) counts.push_back(count);
    for (std::int32_t count = 8185; count <= 8260; ++count) counts.push_back(count);
    const BlendPath& path = GetParam();
    for (std::int32_t count : counts) {
        for (std::int32_t strength : {0, 200, 256}) {
            std::vector<std::int16_t> values(count), gains((count + 2) / 3);
            for (auto& v : values) v = std::int16_t(rng());
            for (auto& g : gains) g = RandomGain(rng);
            const MultiplierRows rows(gains, count);
            const BlendWeights w = WeightsForStrength(strength);
            std::vector<std::int16_t> expected = values;
            BlendLine_c(expected.data(), rows.Rows(), count, w.k1, w.k2);

            PageEndBuffer<std::int16_t> line(count), components(count), row_gains(gains.size());
            std::copy(values.begin(), values.end(), line.data());
            std::copy(rows.components.begin(), rows.components.end(), components.data());
            std::copy(gains.begin(), gains.end(), row_gains.data());
            KernelForWeights(*path.kernels, w)(line.data(), {components.data(), row_gains.data()}, count, w.k1,
                                               w.k2);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), line.data()))
                << path.name << ", count " << count << ", strength " << strength;
        }
    }
}

// ProcessFrame forced onto each path with the feature mask, and with the
// table of this CPU.
class ProcessFrameRandom : public PathTest<BlendPath>, KeepsGainTable {};
class ProcessFrameTable : public ::testing::Test, KeepsGainTable {};
INSTANTIATE_TEST_SUITE_P(BlendPaths, ProcessFrameRandom, ::testing::ValuesIn(kBlendPaths), PathName<BlendPath>);

// Frames of `height` lines at `pitch`, surrounded by guards, starting
// `offset` components into the buffer, through ProcessFrame with the table
// as it stands; the reference corrects them line by line with BlendLine_c
// and the multiplier row built by hand. Sets random gains.
void CheckRandomFrames(const char* label) {
    std::mt19937 rng(4096);
    for (auto& gain : ColumnGainTable) gain = RandomGain(rng);
    const MultiplierRows rows({ColumnGainTable.begin(), ColumnGainTable.end()}, 3 * kMaxColumns);

    // Both shortcuts (0, 256, and 65792, which reads as 256), and strengths
    // in between and beyond.
    constexpr std::int32_t kFrameStrengths[] = {0, 200, 256, 300, 65792};
    for (std::int32_t width : kWidths) {
        const std::int32_t height = width > 100 ? 2 : 3;
        for (std::int32_t extra : {0, 3}) {  // pitch equal to and larger than the width
            for (std::int32_t strength : kFrameStrengths) {
                const std::int32_t pitch = width + extra;
                const int offset = 1 + 2 * int(rng() % 4);  // odd: 2 bytes past a 4-byte boundary
                std::vector<std::int16_t> input(offset + 3 * pitch * height + 16, kGuard);
                for (std::int32_t y = 0; y < height; ++y)
                    for (std::int32_t j = 0; j < 3 * width; ++j)
                        input[offset + 3 * pitch * y + j] = std::int16_t(rng());

                std::vector<std::int16_t> expected = input;
                const std::int32_t corrected = std::min(width, kMaxColumns);
                const BlendWeights w = WeightsForStrength(strength);
                for (std::int32_t y = 0; y < height; ++y)
                    BlendLine_c(&expected[offset + 3 * pitch * y], rows.Rows(), 3 * corrected, w.k1, w.k2);

                std::vector<std::int16_t> frame = input;
                std::int32_t track_values[1] = {strength};
                FilterTable table{};
                table.track_values = track_values;
                ProcessingRecord record{};
                record.frame = reinterpret_cast<YcPixel*>(frame.data() + offset);
                record.width = width;
                record.height = height;
                record.pitch = pitch;
                EXPECT_EQ(ProcessFrame(&table, &record), 1);
                ASSERT_EQ(frame, expected) << label << ", width " << width << ", pitch " << pitch
                                           << ", strength " << strength;
            }
        }
    }
}

TEST_P(ProcessFrameRandom, MatchesTheReference) {
    const ScopedCpuMask forced(GetParam().needs);
    CheckRandomFrames(GetParam().name);
}

// The table this CPU fills, which may take kernels from more than one path.
TEST_F(ProcessFrameTable, MatchesTheReferenceOnRandomFrames) {
    CheckRandomFrames("this CPU's table");
}
}  // namespace
