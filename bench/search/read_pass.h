// The read limit of the estimation: a pass that only loads the luminance
// lines' bytes (all three components, as the estimation's loads do), with
// the widest vectors the CPU has.
#pragma once

#include <cstdint>

#include "host_api/host_records.h"

// Folds lines first..last of a frame into one word, so the loads stay.
using ReadLinesFn = std::uint32_t (*)(const YcPixel* frame, std::int32_t width, std::int32_t first,
                                      std::int32_t last, std::int32_t pitch);
std::uint32_t ReadLines_avx2(const YcPixel* frame, std::int32_t width, std::int32_t first, std::int32_t last,
                             std::int32_t pitch);
std::uint32_t ReadLines_avx512(const YcPixel* frame, std::int32_t width, std::int32_t first, std::int32_t last,
                               std::int32_t pitch);

// The widest pass the CPU features allow; null without AVX2.
ReadLinesFn SelectReadLines(unsigned cpu_features);
