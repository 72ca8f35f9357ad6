// The filter's gain block as a file: exactly 8192 bytes, 4096 little-endian
// signed 16-bit gains, column 0 first, as the host keeps the extra data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr std::size_t kGainBlockBytes = 8192;

// Reads a whole block from `in`, which must hold exactly 8192 bytes. "" on
// success, else what is wrong; `block` is written only on success.
std::string ReadGainBlock(std::FILE* in, std::uint8_t (&block)[kGainBlockBytes]);

// The same from the file at `path`, naming it in the message.
std::string LoadGainBlock(const std::string& path, std::uint8_t (&block)[kGainBlockBytes]);
