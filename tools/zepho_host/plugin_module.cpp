/*
 * Loads the filter module and checks its table, prints the table's Shift-JIS texts as UTF-8 for
 * --info, turns system error codes into message text, and installs a process-wide handler for
 * unhandled exceptions. LoadFilter ends through Fail at the first check the module or table does
 * not pass. The handler prints one line, removes the outputs' temporary files and ends the process
 * with exit code 3.
 */
#include "tools/zepho_host/plugin_module.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/zepho_host/host_failure.h"
#include "tools/zepho_host/outputs.h"

namespace {
// Shift-JIS (code page 932) to UTF-8.
std::string Utf8FromSjis(const char* text) {
    // A null text from the table prints as (none) instead of reaching the conversion.
    if (!text) return "(none)";
    wchar_t wide[1024];
    // With -1 the terminating null is converted too, so the result ends in one; a text too long
    // for the buffer makes the call return 0, shown as (unreadable).
    const int n = MultiByteToWideChar(932, 0, text, -1, wide, 1024);
    if (n <= 0) return "(unreadable)";
    char utf8[4096];
    // 4096 bytes hold any 1024 UTF-16 units, each taking at most three bytes of UTF-8.
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof(utf8), nullptr, nullptr);
    return m > 0 ? std::string(utf8) : "(unreadable)";
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    // Plain stdio and no allocation: the heap may be what broke.
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    std::fprintf(stderr, "zepho-host: the plug-in or the host crashed: exception 0x%08lx at %p\n",
                 static_cast<unsigned long>(r->ExceptionCode), r->ExceptionAddress);
    std::fflush(stderr);
    // TerminateProcess runs no exit handlers, so the temporary files are removed here first.
    DiscardOutputs();
    TerminateProcess(GetCurrentProcess(), kExitPlugin);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

std::string SystemMessage(DWORD code) {
    char text[256] = "";
    // In English: the console may not show the system's own code page.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof(text), nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return "error " + std::to_string(code) + (s.empty() ? "" : " (" + s + ")");
}

FilterTable* LoadFilter(const std::string& path, HMODULE& module) {
    // These modes make a missing dependency of the plug-in fail the load instead of showing a
    // dialog that would wait for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    module = LoadLibraryA(path.c_str());
    if (!module) Fail(kExitPlugin, "cannot load plug-in " + path + ": " + SystemMessage(GetLastError()));
    // The cast through void* turns GetProcAddress's generic pointer into the table function's
    // cdecl signature.
    auto get = reinterpret_cast<FilterTable*(ZEPHO_CDECL*)()>(reinterpret_cast<void*>(GetProcAddress(module, "GetFilterTable")));
    if (!get) Fail(kExitPlugin, path + " is not a filter plug-in: it exports no GetFilterTable");
    FilterTable* table = get();
    if (!table) Fail(kExitPlugin, path + ": GetFilterTable returned no table");
    // The cap of 64 also bounds PrintInfo's loop over the track titles.
    if (table->track_count < 1 || table->track_count > 64 || !table->track_defaults || !table->track_titles)
        Fail(kExitPlugin, path + ": the filter table declares no strength track");
    if (!table->process_frame) Fail(kExitPlugin, path + ": the filter table has no per-frame entry");
    return table;
}

void PrintInfo(const FilterTable* t) {
    _setmode(_fileno(stdout), _O_BINARY);  // UTF-8 lines ending in \n alone
    std::printf("name: %s\n", Utf8FromSjis(t->name).c_str());
    for (int i = 0; i < t->track_count; ++i)
        std::printf("track %d: %s (default %d)\n", i, Utf8FromSjis(t->track_titles[i]).c_str(), int(t->track_defaults[i]));
    // check_titles may be null, and the button count is capped at 64 as the tracks are.
    for (int i = 0; t->check_titles && i < t->check_count && i < 64; ++i)
        std::printf("button %d: %s\n", i, Utf8FromSjis(t->check_titles[i]).c_str());
    std::printf("extra data: %d bytes\n", int(t->extra_data_size));
    if (t->information) std::printf("information: %s\n", Utf8FromSjis(t->information).c_str());
}

void GuardAgainstCrashes() {
    // Adding SEM_NOGPFAULTERRORBOX keeps the system's crash dialog away, so the handler below
    // decides how the run ends.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(OnUnhandledException);
}
