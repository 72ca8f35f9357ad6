// The gain block file: exactly 8192 bytes, or a message saying what it holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/zepho_host/gain_block.h"

namespace {
// Reads `bytes` through a temporary file as the host reads a block.
std::string ReadBlockOf(const std::string& bytes, std::uint8_t (&block)[kGainBlockBytes]) {
    // The temporary file holds exactly the given bytes and is read from its start; an empty
    // returned string means the block was filled.
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    const std::string error = ReadGainBlock(f, block);
    std::fclose(f);
    return error;
}

TEST(GainBlock, OnlyExactly8192BytesAreABlock) {
    struct Case {
        std::size_t size;
        const char* error;
    } cases[] = {
        {8192, ""},
        {0, "holds 0 bytes, not 8192"},
        {100, "holds 100 bytes, not 8192"},
        {8191, "holds 8191 bytes, not 8192"},
        {8193, "holds more than 8192 bytes, not 8192"},
        {65536, "holds more than 8192 bytes, not 8192"},
    };
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        // Byte i holds i * 7 truncated to a char, so a copied block differs from zeros.
        for (std::size_t i = 0; i < c.size; ++i) bytes[i] = char(i * 7);
        // Only the first byte starts as 0xAA; a refused read must leave it so.
        std::uint8_t block[kGainBlockBytes] = {0xAA};
        EXPECT_EQ(ReadBlockOf(bytes, block), c.error) << c.size << " bytes";
        if (c.error[0] == '\0')
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), kGainBlockBytes), bytes);
        else
            EXPECT_EQ(block[0], 0xAA) << "a refused block wrote into the table";
    }
}

TEST(GainBlock, AMissingFileIsNamed) {
    std::uint8_t block[kGainBlockBytes];
    const std::string error = LoadGainBlock("no/such/gains.bin", block);
    // Searching back from position 0 matches only at the start, so the message must begin with the
    // path and a colon.
    EXPECT_EQ(error.rfind("cannot read gain block no/such/gains.bin: ", 0), 0u) << error;
}
}  // namespace
