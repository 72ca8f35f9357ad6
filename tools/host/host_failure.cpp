#include "tools/host/host_failure.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zepho-host: %s\n", message.c_str());
    std::exit(code);
}
