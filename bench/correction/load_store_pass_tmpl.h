// The load/store pass of a path without masks, written once over its lanes
// and included by each path's file, which is compiled with that path's
// instruction set. Lanes holds kComponents (the 16-bit components of one
// vector), Load, Store and Tail (the last count mod kComponents components).
#pragma once

#include "bench/correction/load_store_pass.h"

namespace {
template <class Lanes>
void LoadStoreLineWith(std::int16_t* line, std::int32_t count) {
    std::int32_t j = 0;
    for (; j + Lanes::kComponents <= count; j += Lanes::kComponents) {
        auto v = Lanes::Load(line + j);
        asm volatile("" : "+v"(v));  // keeps the compiler from dropping a store of what it just loaded
        Lanes::Store(line + j, v);
    }
    Lanes::Tail(line + j, count - j);
}
}  // namespace
