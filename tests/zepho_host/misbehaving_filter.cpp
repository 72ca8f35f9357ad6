// A filter module that misbehaves on purpose, for the tests of how the
// reference host survives its plug-in. The environment variable
// ZEPHO_MISBEHAVE chooses what it does:
//   crash  the per-frame entry writes through a null pointer
//   hang   the search button's command never returns
//   unserved  the per-frame entry calls service slot 3, which the host does
//          not serve, once per frame
//   else   it passes every frame unchanged and its search replaces nothing
#include <windows.h>

#include <cstring>

#include "host_api/host_records.h"

namespace {
bool Misbehaves(const char* how) {
    char value[16] = "";
    GetEnvironmentVariableA("ZEPHO_MISBEHAVE", value, sizeof value);
    return std::strcmp(value, how) == 0;
}

std::int32_t ZEPHO_CDECL ProcessFrame(FilterTable* table, ProcessingRecord* record) {
    if (Misbehaves("crash")) *static_cast<volatile int*>(nullptr) = record->width;
    if (Misbehaves("unserved")) {
        // Services are cdecl: a call with no arguments is safe whatever the slot takes.
        const auto slot3 = reinterpret_cast<std::int32_t(ZEPHO_CDECL*)()>(table->services->slots1_5[2]);
        slot3();
    }
    return 1;
}

std::int32_t ZEPHO_CDECL WindowProc(void*, std::uint32_t message, std::uintptr_t, std::intptr_t, EditHandle,
                                    FilterTable*) {
    if (message == WM_COMMAND && Misbehaves("hang"))
        for (;;) Sleep(1000);
    return 0;
}

const char* const kTitles[1] = {"strength"};
const std::int32_t kDefaults[1] = {256};
const char* const kButtons[1] = {"search"};
const std::int32_t kButtonDefaults[1] = {-1};
std::int16_t gains[4096];

FilterTable table = {
    .name = "misbehaving",
    .track_count = 1,
    .track_titles = kTitles,
    .track_defaults = kDefaults,
    .check_count = 1,
    .check_titles = kButtons,
    .check_defaults = kButtonDefaults,
    .process_frame = ProcessFrame,
    .window_proc = WindowProc,
    .extra_data = gains,
    .extra_data_size = sizeof gains,
};
}  // namespace

extern "C" FilterTable* ZEPHO_CDECL GetFilterTable() { return &table; }
