/*
 * Handles the filter window's messages, of which only the search button's WM_COMMAND does any
 * work. OnSearchButton first checks that a video is open. RunSearch then seeds the dialog's three
 * slots, shows it, narrows the chosen range through LinesToSearch and passes the result to
 * EstimateColumnGains. searchBusy makes messages arriving during the dialog's nested loop return
 * 0.
 */
#include "plugin/filter_window_proc.h"

#include <windows.h>

#include "dialog/bound_dialog.h"
#include "search/estimate_column_gains.h"
#include "search/search_lines.h"

namespace {
// Set from the moment a search finds a video open until it returns.
constinit std::int32_t searchBusy = 0;

std::int32_t RunSearch(void* window, EditHandle edit, FilterTable* table, const SystemInfoRecord& system,
                       const FileInfoRecord& file) {
    SetIntSlot(kFirstLineSlot, kDefaultFirstLine);
    // Height 480, for example, offers 463 as the last line.
    SetIntSlot(kLastLineSlot, file.height - kDefaultMarginBelow);
    SetIntSlot(kFramesSlot, 1);
    if (ShowBoundDialog("ZEPHO", nullptr, static_cast<HWND>(window), static_cast<HINSTANCE>(table->instance)) != 1)
        return 0;
    const SearchLines lines = LinesToSearch(GetIntSlot(kFirstLineSlot), GetIntSlot(kLastLineSlot), file.height);
    const std::int32_t frames = GetIntSlot(kFramesSlot);
    // An empty range runs no estimation and leaves the gains as they were.
    if (lines.count == 0) return 0;
    return EstimateColumnGains(file.width, lines.first, lines.last(), frames, edit, table->services, system.pitch);
}
}  // namespace

std::int32_t OnSearchButton(void* window, EditHandle edit, FilterTable* table) {
    SystemInfoRecord system{};
    FileInfoRecord file{};
    table->services->system_info(edit, &system);
    table->services->file_info(edit, &file);
    // Both records are filled before this check, and a call without an open video returns before
    // searchBusy is set.
    if (!(system.flags & kSystemEditing)) return 0;

    // The flag is set before the dialog opens because its message loop can call FilterWindowProc
    // again.
    searchBusy = 1;
    const std::int32_t result = RunSearch(window, edit, table, system, file);
    searchBusy = 0;
    return result;
}

std::int32_t ZEPHO_CDECL FilterWindowProc(void* window, std::uint32_t message, std::uintptr_t wparam,
                                          std::intptr_t, EditHandle edit, FilterTable* table) {
    if (searchBusy) return 0;
    if (message != WM_COMMAND || LOWORD(wparam) != kSearchButtonCommand) return 0;
    return OnSearchButton(window, edit, table);
}
