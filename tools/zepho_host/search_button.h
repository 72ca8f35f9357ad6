// The filter's search button pressed as a host presses it: WM_COMMAND with
// the button's identifier through the filter's window entry. The dialog the
// filter opens is confirmed by the dialog autopilot, which reads the three
// values it offers, types the requested ones (or keeps the offered ones)
// and clicks OK; the frames the search then asks for are measured by the
// host too, for the summary. A watchdog ends the run, with its own exit code and one
// line, when the command does not return within the time limit.
#pragma once

#include "host_api/host_records.h"
#include "tools/zepho_host/host_options.h"
#include "tools/zepho_host/search_report.h"

struct SearchOutcome {
    int result = 0;             // the window entry's result: 1 when the gains were replaced
    bool dialog_found = false;  // a dialog opened
    int offered[3] = {};        // first line, last line, frames as the dialog offered them
    int confirmed[3] = {};      // and as OK confirmed them
    ColumnMeasure measure;      // the host's own measure of the confirmed range
};

SearchOutcome PressSearchButton(FilterTable* table, const Options& options);
