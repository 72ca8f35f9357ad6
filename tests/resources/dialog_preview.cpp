// Shows the real search dialog of zepho.auf the way a host would: a filter
// window, a service table that reports a 720x480 video open for editing,
// and the search button's command. Once the dialog shows and is painted, it
// prints "dialog shown" (the moment a screenshot can be taken), and cancels
// the dialog the given number of milliseconds later (default 4000). Not a
// test: tools/dialog-picture.sh runs it under Xvfb.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host_api/host_records.h"
#include "tests/plugin/loaded_plugin.h"

namespace {
std::int32_t ZEPHO_CDECL SystemInfo(EditHandle, SystemInfoRecord* info) {
    info->flags = kSystemEditing;
    info->pitch = 720;
    return 1;
}

std::int32_t ZEPHO_CDECL FileInfo(EditHandle, FileInfoRecord* info) {
    info->width = 720;
    info->height = 480;
    return 1;
}

BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
    char name[16];
    if (GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0)
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0); }

BOOL CALLBACK FindShownDialog(HWND window, LPARAM found) {
    char name[16];
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

UINT cancel_delay = 4000;
UINT_PTR watch_timer = 0;

// Every 100 ms until the dialog shows: then paints it at once, says so, and
// arms the cancel.
void CALLBACK WatchForDialog(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    KillTimer(nullptr, watch_timer);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    std::printf("dialog shown\n");
    std::fflush(stdout);
    SetTimer(nullptr, 0, cancel_delay, OnTimer);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) cancel_delay = UINT(std::atoi(argv[1]));
    LoadedPlugin plugin;
    if (!plugin.get_filter_table) {
        std::fprintf(stderr, "dialog_preview: cannot load zepho.auf\n");
        return 1;
    }
    static HostServiceTable services{};
    services.system_info = SystemInfo;
    services.file_info = FileInfo;
    static std::int32_t track_values[1] = {256};
    FilterTable* table = plugin.get_filter_table();
    table->track_values = track_values;
    table->services = &services;
    table->instance = plugin.module;

    HWND owner = CreateWindowExA(0, "STATIC", "zepho", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 24, 24, 360, 260, nullptr,
                                 nullptr, nullptr, nullptr);
    watch_timer = SetTimer(nullptr, 0, 100, WatchForDialog);
    int result = table->window_proc(owner, WM_COMMAND, 12004, 0, nullptr, table);
    std::printf("dialog closed, result %d\n", result);
    DestroyWindow(owner);
    return 0;
}
