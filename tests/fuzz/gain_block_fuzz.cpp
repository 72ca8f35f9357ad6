// The gain block loader, reading through a FILE* as the host does: exactly
// 8192 bytes are a block, taken byte for byte; anything else is refused and
// leaves the table as it was.
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/zepho_host/gain_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = std::tmpfile();
    if (!in) return 0;
    std::fwrite(data, 1, size, in);
    std::rewind(in);
    std::uint8_t block[kGainBlockBytes];
    std::memset(block, 0xA5, sizeof block);
    const std::string error = ReadGainBlock(in, block);
    std::fclose(in);
    FUZZ_CHECK(error.empty() == (size == kGainBlockBytes));
    if (error.empty()) {
        FUZZ_CHECK(std::memcmp(block, data, kGainBlockBytes) == 0);
    } else {
        for (std::uint8_t b : block) FUZZ_CHECK(b == 0xA5);
    }
    return 0;
}
