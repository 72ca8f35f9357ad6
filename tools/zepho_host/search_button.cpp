#include "tools/zepho_host/search_button.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "dialog/bound_dialog.h"
#include "plugin/filter_window_proc.h"
#include "tools/dialog_autopilot/dialog_autopilot.h"
#include "tools/zepho_host/clip_server.h"
#include "tools/zepho_host/host_failure.h"
#include "tools/zepho_host/outputs.h"
#include "tools/zepho_host/plugin_module.h"

namespace {
// The dialog's fields, as the plug-in binds them: the first line, then the
// last line, then the frames.
constexpr int kFirstLineField = kIntSlotBase + kFirstLineSlot;
static_assert(kLastLineSlot == kFirstLineSlot + 1 && kFramesSlot == kFirstLineSlot + 2);

// What the autopilot's last step needs: the values to type, and where the
// confirmed ones go.
struct Confirmation {
    const Options* options = nullptr;
    SearchOutcome* outcome = nullptr;
};
Confirmation confirmation;

// Types the requested values (unless the dialog's own are kept), reads what
// OK will confirm, and arms the host's measure of that range.
void ConfirmValues(HWND dialog) {
    const Options& o = *confirmation.options;
    SearchOutcome& outcome = *confirmation.outcome;
    const int typed[3] = {o.first, o.last, o.frames};
    for (int i = 0; i < 3; ++i) {
        if (o.typed) SetDlgItemInt(dialog, kFirstLineField + i, UINT(typed[i]), TRUE);
        outcome.confirmed[i] = int(GetDlgItemInt(dialog, kFirstLineField + i, nullptr, TRUE));
    }
    const Y4mFormat& format = ClipFormat();
    outcome.measure.Arm(outcome.confirmed[0], outcome.confirmed[1], outcome.confirmed[2], format.width, format.height);
}

struct Watchdog {
    HANDLE done = nullptr;
    DWORD limit_ms = 0;
    int limit_s = 0;
};
Watchdog watchdog;

// Runs beside the search: when the command has not returned in time, the
// plug-in is stuck (or waits for a dialog nobody can answer); nothing on
// the main thread can end that, so this thread ends the run.
DWORD WINAPI WatchSearch(void*) {
    if (WaitForSingleObject(watchdog.done, watchdog.limit_ms) != WAIT_TIMEOUT) return 0;
    std::fprintf(stderr, "zepho-host: the search did not end within %d s (--search-timeout); the run is stopped\n",
                 watchdog.limit_s);
    std::fflush(stderr);
    DiscardOutputs();
    TerminateProcess(GetCurrentProcess(), kExitSearchTimeout);
    return 0;
}
}  // namespace

SearchOutcome PressSearchButton(FilterTable* table, const Options& o) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZephoHostFilterWindow";
    RegisterClassA(&wc);
    // The filter window: hidden, as on a host whose filter window is closed.
    HWND owner = CreateWindowExA(0, wc.lpszClassName, "zepho-host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                 nullptr, wc.hInstance, nullptr);
    if (!owner) Fail(kExitSearch, "cannot create the filter window: " + SystemMessage(GetLastError()));

    SearchOutcome outcome;
    confirmation = {&o, &outcome};
    StartAutopilot({Read(kFirstLineField), Read(kFirstLineField + 1), Read(kFirstLineField + 2), Call(ConfirmValues),
                    Click(IDOK)});
    WatchServedFrames(&outcome.measure);

    watchdog.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    watchdog.limit_s = o.search_timeout;
    watchdog.limit_ms = DWORD(o.search_timeout) * 1000;
    HANDLE thread = watchdog.done ? CreateThread(nullptr, 0, WatchSearch, nullptr, 0, nullptr) : nullptr;
    if (!thread) Fail(kExitSearch, "cannot start the search's watchdog: " + SystemMessage(GetLastError()));

    outcome.result = table->window_proc(owner, WM_COMMAND, kSearchButtonCommand, 0, ClipEdit(), table);

    SetEvent(watchdog.done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(watchdog.done);
    WatchServedFrames(nullptr);
    const AutopilotReport report = StopAutopilot();
    DestroyWindow(owner);
    outcome.dialog_found = report.found;
    for (std::size_t i = 0; i < 3 && i < report.readings.size(); ++i)
        outcome.offered[i] = std::atoi(report.readings[i].text.c_str());
    return outcome;
}
