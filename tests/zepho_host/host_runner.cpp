/*
 * Starts zepho-host.exe as a child process with its standard input and output on files or pipes,
 * then returns its exit code and whatever it wrote to stderr. RunHost opens files, falling back to
 * NUL when no path is given, and hands them to Run. RunHostPiped makes two pipes and starts a
 * feeder thread and a draining thread, then calls Run and waits for both threads. Run owns the
 * input and output handles it is given and closes them whether or not the process started. Each
 * run's stderr goes to a file of its own, which is read and then deleted.
 */
#include "tests/zepho_host/host_runner.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream writes and closes the file before the statement ends.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Any attributes count, so a folder also exists.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {
// Starts the host with the given standard handles and waits for it.
// Opened sharing everything: under Wine a process that has ended may hold
// its inherited handles a moment longer, and the next run opens them anew.
HANDLE OpenShared(const std::string& path, bool write) {
    // Inheritable, so CreateProcessA with bInheritHandles TRUE passes the handle on to the child.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

HostRun Run(const std::string& args, HANDLE in, HANDLE out, DWORD time_limit_ms) {
    // A file of its own for every run's stderr, for the same reason.
    static int runs = 0;
    // The process id together with the counter keeps files apart across test processes and across
    // successive runs in one process.
    const std::string err_path = "host_run_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(runs++) + ".err";
    HANDLE err = OpenShared(err_path, true);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in, startup.hStdOutput = out, startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string command = "zepho-host.exe " + args;
    HostRun run;
    const bool started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // Read at once, because later calls may overwrite the last error.
    const DWORD start_error = GetLastError();
    if (started) {
        // The child holds its own copies now: ours would keep the pipes open.
        CloseHandle(in), CloseHandle(out), in = out = nullptr;
        // On timeout the child is killed with exit code ~0u, the value HostRun reserves for that
        // case. The second wait makes sure the exit code is final.
        if (WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, ~0u);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &run.exit_code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Reached with live handles only when the start failed.
    if (in) CloseHandle(in);
    if (out) CloseHandle(out);
    CloseHandle(err);
    run.err = started ? ReadFile(err_path) : "(the test could not start zepho-host.exe: error " + std::to_string(start_error) + ")";
    DeleteFileA(err_path.c_str());
    return run;
}

struct PipeFeed {
    HANDLE pipe;
    const std::string* bytes;
};
// Writes the input in chunks of at most 64 KiB and advances by what was actually written. Closing
// the write end gives the host end of file, and empty input closes it at once.
DWORD WINAPI Feed(void* arg) {
    auto* feed = static_cast<PipeFeed*>(arg);
    DWORD written = 0;
    for (std::size_t at = 0; at < feed->bytes->size(); at += written)
        if (!WriteFile(feed->pipe, feed->bytes->data() + at, DWORD(std::min<std::size_t>(feed->bytes->size() - at, 65536)),
                       &written, nullptr))
            break;  // the host stopped reading
    CloseHandle(feed->pipe);
    return 0;
}

struct PipeDrain {
    HANDLE pipe;
    std::string* out;
    std::size_t keep;
};
// Reads no more than keep bytes in total, each read capped by what remains. It stops at keep, on a
// read failure, or on zero bytes, then closes the read end so that the host's further writes fail.
DWORD WINAPI Drain(void* arg) {
    auto* drain = static_cast<PipeDrain*>(arg);
    char buffer[65536];
    DWORD got = 0;
    while (drain->out->size() < drain->keep &&
           ReadFile(drain->pipe, buffer, DWORD(std::min<std::size_t>(sizeof buffer, drain->keep - drain->out->size())),
                    &got, nullptr) &&
           got > 0)
        drain->out->append(buffer, got);
    CloseHandle(drain->pipe);
    return 0;
}
}  // namespace

HostRun RunHostPiped(const std::string& args, const std::string& input, std::string* out, std::size_t keep,
                     DWORD time_limit_ms) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write;
    CreatePipe(&in_read, &in_write, &inherit, 0);
    CreatePipe(&out_read, &out_write, &inherit, 0);
    // The parent's ends must not be inherited. A child copy of in_write would keep its stdin from
    // ever reaching end of file, and a copy of out_read would keep its writes succeeding after
    // Drain closes.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    // Cleared before Drain starts, because Drain compares out's size with keep.
    out->clear();
    PipeFeed feed{in_write, &input};
    PipeDrain drain{out_read, out, keep};
    HANDLE threads[2] = {CreateThread(nullptr, 0, Feed, &feed, 0, nullptr),
                         CreateThread(nullptr, 0, Drain, &drain, 0, nullptr)};
    // Run closes in_read and out_write, so once the child exits, Drain sees the pipe end.
    const HostRun run = Run(args, in_read, out_write, time_limit_ms);
    // feed and drain live on this stack frame, so both threads must finish before it returns.
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]), CloseHandle(threads[1]);
    return run;
}

HostRun RunHost(const std::string& args, const std::string& stdin_path, const std::string& stdout_path,
                DWORD time_limit_ms) {
    return Run(args, OpenShared(stdin_path.empty() ? "NUL" : stdin_path, false),
               OpenShared(stdout_path.empty() ? "NUL" : stdout_path, true), time_limit_ms);
}
