// The per-frame entry of the loaded zepho.auf, reached through its table
// the way a test chooses (a plain call, or one on a stack aligned to 4
// bytes), on a 37 x 3 frame at pitch 41 with gains the host writes into the
// extra-data block and strength 200, against the reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correction/blend_line.h"
#include "host_api/host_records.h"

// `call(table, record)` must return 1 and leave the frame as the reference
// makes it. The gains are neutral again and the track values cleared after.
template <class Call>
::testing::AssertionResult ProcessFrameMatchesReference(FilterTable* table, Call call) {
    constexpr int kWidth = 37, kHeight = 3, kPitch = 41;
    auto* gains = static_cast<std::int16_t*>(table->extra_data);
    for (int i = 0; i < kWidth; ++i) gains[i] = std::int16_t(9000 + 701 * i);
    std::int32_t track_values[1] = {200};
    table->track_values = track_values;

    std::vector<std::int16_t> multipliers(3 * kWidth);
    for (int i = 0; i < kWidth; ++i) multipliers[3 * i] = gains[i], multipliers[3 * i + 1] = multipliers[3 * i + 2] = 16384;
    const BlendWeights w = WeightsForStrength(200);
    std::vector<std::int16_t> frame(3 * kPitch * kHeight + 3);
    for (std::size_t j = 0; j < frame.size(); ++j) frame[j] = std::int16_t(j * 2654435761u >> 7);
    std::vector<std::int16_t> expected = frame;
    for (int y = 0; y < kHeight; ++y) BlendLine_c(&expected[3 * kPitch * y], multipliers.data(), 3 * kWidth, w.k1, w.k2);

    ProcessingRecord record{};
    record.frame = reinterpret_cast<YcPixel*>(frame.data());
    record.width = kWidth;
    record.height = kHeight;
    record.pitch = kPitch;
    const std::int32_t result = call(table, &record);

    table->track_values = nullptr;
    for (int i = 0; i < kWidth; ++i) gains[i] = 16384;
    if (result != 1) return ::testing::AssertionFailure() << "the entry returned " << result;
    if (frame != expected) return ::testing::AssertionFailure() << "the frame differs from the reference's";
    return ::testing::AssertionSuccess();
}
