// The per-frame entry: corrects every line of the host's frame in place with
// the column gains, blended with the uncorrected value by the strength track.
// One call at a time, on the host's thread: see cpu/dispatch.h.
#pragma once

#include "host_api/host_records.h"

// Always returns 1.
std::int32_t ZEPHO_CDECL ProcessFrame(FilterTable* table, ProcessingRecord* record);
