// Each fuzz target defines LLVMFuzzerTestOneInput and checks properties of
// what it runs, not only that it does not crash: a broken property aborts
// with a message, which libFuzzer reports as a finding. The same targets
// replay their corpus (seeds and kept findings) in every native build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
