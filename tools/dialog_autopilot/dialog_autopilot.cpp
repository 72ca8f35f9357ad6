/*
 * Plays a script of steps against the first visible, enabled standard dialog that opens on this
 * thread, from a thread timer whose callback runs inside whatever message loop is dispatching, the
 * dialog's modal loop included. One global Autopilot holds the script, the position in it, the
 * dialog and the report: StartAutopilot resets it and arms the timer, each Tick plays steps until
 * one posts input, and StopAutopilot kills the timer, hands back the report and resets the state.
 * A step that posts input ends the tick, so the dialog handles the queued messages before the next
 * step runs.
 */
#include "tools/dialog_autopilot/dialog_autopilot.h"

namespace {

constexpr UINT kTickMs = 10;
// Counted only once every step has been played and the dialog is still open.
constexpr int kIdleTicksAllowed = 200;  // about 2 s after the script before cancelling

struct Autopilot {
    std::vector<AutopilotStep> script;
    std::size_t next = 0;
    HWND dialog = nullptr;
    UINT_PTR timer = 0;
    int idle_ticks = 0;
    bool playing = false;  // guards against ticks from a nested message loop
    AutopilotReport report;
};
Autopilot pilot;

// Stops the enumeration at the first top-level window of the thread with the dialog class that is
// both visible and enabled, so an owner disabled by a nested modal dialog is passed over.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char name[16];
    if (GetClassNameA(window, name, sizeof name) && lstrcmpA(name, "#32770") == 0 && IsWindowVisible(window) &&
        IsWindowEnabled(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND OpenDialogOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window) {
    // One byte more than the reported length for the terminator; the string is then cut to the
    // count GetWindowTextA copied.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

AutopilotReading ReadControl(HWND control) {
    AutopilotReading reading;
    const std::string kind = ClassOf(control);
    if (lstrcmpiA(kind.c_str(), "ListBox") == 0) {
        const LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
        // Items are joined by '|': a list box holding "a" and "b" reads "a|b", and its selection
        // is -1 where none is selected.
        for (LRESULT i = 0; i < count; ++i) {
            std::string item(static_cast<std::size_t>(SendMessageA(control, LB_GETTEXTLEN, i, 0)) + 1, '\0');
            item.resize(static_cast<std::size_t>(SendMessageA(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            reading.text += (i ? "|" : "") + item;
        }
        reading.selection = static_cast<int>(SendMessageA(control, LB_GETCURSEL, 0, 0));
    } else {
        reading.text = TextOf(control);
        if (lstrcmpiA(kind.c_str(), "ComboBox") == 0)
            reading.selection = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
    }
    return reading;
}

HWND FocusedOr(HWND fallback) {
    HWND focus = GetFocus();
    return focus ? focus : fallback;
}

// Plays one step; true when it posted input that the dialog's loop must
// handle before the next step.
bool Play(const AutopilotStep& step, HWND dialog) {
    HWND control = step.control ? GetDlgItem(dialog, step.control) : nullptr;
    switch (step.action) {
    case AutopilotAction::Type: {
        SetFocus(control);
        HWND target = FocusedOr(control);  // a combo box focuses its edit
        // Selecting all and posting one backspace erases the old text; each byte then follows as
        // its own WM_CHAR, all queued in order for the dialog's loop.
        SendMessageA(target, EM_SETSEL, 0, -1);
        PostMessageA(target, WM_CHAR, VK_BACK, 0);
        for (const char* c = step.text; *c; ++c) PostMessageA(target, WM_CHAR, static_cast<unsigned char>(*c), 0);
        return true;
    }
    case AutopilotAction::Select:
        SendMessageA(control, lstrcmpiA(ClassOf(control).c_str(), "ListBox") == 0 ? LB_SETCURSEL : CB_SETCURSEL,
                     static_cast<WPARAM>(step.value), 0);
        return false;
    case AutopilotAction::Read:
        pilot.report.readings.push_back(ReadControl(control));
        return false;
    case AutopilotAction::Caption:
        pilot.report.caption = TextOf(dialog);
        return false;
    case AutopilotAction::Click:
        PostMessageA(control, BM_CLICK, 0, 0);
        return true;
    case AutopilotAction::Command:
        // Sent, not posted, so the dialog's command handler runs before Play returns; the step
        // still ends the tick.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.control, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        return true;
    case AutopilotAction::Key:
        // An lParam of 1 is a repeat count of one.
        PostMessageA(FocusedOr(dialog), WM_KEYDOWN, static_cast<WPARAM>(step.value), 1);
        return true;
    case AutopilotAction::CloseBox:
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case AutopilotAction::Call:
        step.call(dialog);
        return false;
    }
    return false;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (pilot.playing) return;
    pilot.playing = true;
    if (!pilot.dialog || !IsWindow(pilot.dialog)) {
        // A dialog is looked for only before the first step; once the script has started, a closed
        // dialog ends play and no later dialog is driven.
        pilot.dialog = pilot.next == 0 ? OpenDialogOfThisThread() : nullptr;
        if (pilot.dialog) pilot.report.found = true;
    }
    if (pilot.dialog) {
        bool posted = false;
        // Stops at the first step that posts input, so a Type followed by a Read waits a tick for
        // the typed characters to be handled.
        while (!posted && pilot.next < pilot.script.size() && IsWindow(pilot.dialog))
            posted = Play(pilot.script[pilot.next++], pilot.dialog);
        if (pilot.next == pilot.script.size()) pilot.report.finished = true;
        // idle_ticks grows only after the script is finished and while the dialog stays open: 200
        // ticks of 10 ms.
        if (pilot.report.finished && IsWindow(pilot.dialog) && ++pilot.idle_ticks > kIdleTicksAllowed) {
            pilot.report.timed_out = true;
            EndDialog(pilot.dialog, IDCANCEL);
        }
    }
    pilot.playing = false;
}

}  // namespace

void StartAutopilot(const std::vector<AutopilotStep>& script) {
    // Kills any earlier timer and drops its report before arming anew.
    StopAutopilot();
    pilot.script = script;
    // A thread timer with no window: Tick runs from any message loop on this thread, the modal
    // dialog's included.
    pilot.timer = SetTimer(nullptr, 0, kTickMs, Tick);
}

void StartAutopilot(std::initializer_list<AutopilotStep> script) { StartAutopilot(std::vector<AutopilotStep>(script)); }

AutopilotReport StopAutopilot() {
    if (pilot.timer) KillTimer(nullptr, pilot.timer);
    // The report is moved out before the reset that clears every field for the next start.
    AutopilotReport report = std::move(pilot.report);
    pilot = Autopilot{};
    return report;
}
