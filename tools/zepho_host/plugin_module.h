// The filter module as the host loads it: LoadLibrary, GetFilterTable and a
// check of what the host needs of the table; its texts shown in UTF-8; and a
// guard that turns a crash inside the plug-in into one line and exit code 3.
#pragma once

#include <windows.h>

#include <string>

#include "host_api/host_records.h"

// Loads the module and returns its filter table, or ends through Fail.
FilterTable* LoadFilter(const std::string& path, HMODULE& module);

// Prints the table's name, tracks, buttons, extra data and information.
void PrintInfo(const FilterTable* table);

// From here on, an exception that nothing handles (an access violation in
// the plug-in, say) ends the run with one line and exit code 3, leaving no
// partial output.
void GuardAgainstCrashes();

// "error N (the system's text)", for messages.
std::string SystemMessage(DWORD code);
