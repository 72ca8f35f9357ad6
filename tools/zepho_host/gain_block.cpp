/*
 * Reads the 8192-byte gain block, from an open stream or from a named file, and returns an error
 * message rather than throwing.
 */
#include "tools/zepho_host/gain_block.h"

#include <cerrno>
#include <cstring>

std::string ReadGainBlock(std::FILE* in, std::uint8_t (&block)[kGainBlockBytes]) {
    std::uint8_t bytes[kGainBlockBytes + 1];  // one more, to tell a longer file
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, in);
    if (std::ferror(in)) return std::string("cannot be read: ") + std::strerror(errno);
    // Any n other than 8192 fails. 8193 means the file is longer; a smaller count is reported as
    // it is, e.g. "holds 100 bytes, not 8192".
    if (n != kGainBlockBytes) return "holds " + std::string(n > kGainBlockBytes ? "more than 8192" : std::to_string(n)) + " bytes, not 8192";
    std::memcpy(block, bytes, kGainBlockBytes);
    return "";
}

std::string LoadGainBlock(const std::string& path, std::uint8_t (&block)[kGainBlockBytes]) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return "cannot read gain block " + path + ": " + std::strerror(errno);
    const std::string error = ReadGainBlock(in, block);
    std::fclose(in);
    return error.empty() ? "" : "gain block " + path + " " + error;
}
