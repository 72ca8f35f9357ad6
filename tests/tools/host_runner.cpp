/*
 * Windows helpers for tests that run zepho-host.exe as a child process: whole-file read and write,
 * an existence check, and RunHost. RunHost starts the host with its standard streams redirected to
 * files and waits for it up to a time limit.
 */
#include "tests/tools/host_runner.h"

#include <fstream>
#include <iterator>

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

HostRun RunHost(const std::string& args, const std::string& stdin_path, const std::string& stdout_path,
                DWORD time_limit_ms) {
    // The handles must be inheritable, because the child receives them through
    // STARTF_USESTDHANDLES with handle inheritance on.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    auto open = [&](const std::string& path, bool write) {
        return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
    };
    // stderr always goes to host_run.err in the working directory, where it is read back after the
    // run. Empty paths map to NUL.
    HANDLE err = open("host_run.err", true);
    HANDLE in = stdin_path.empty() ? open("NUL", false) : open(stdin_path, false);
    HANDLE out = stdout_path.empty() ? open("NUL", true) : open(stdout_path, true);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in, startup.hStdOutput = out, startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Kept in a writable string because CreateProcessA takes a modifiable command line.
    std::string command = "zepho-host.exe " + args;
    HostRun run;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        // On timeout the child is terminated, which makes its exit code ~0u. The second wait makes
        // sure it has ended before the exit code and files are read.
        if (WaitForSingleObject(process.hProcess, time_limit_ms) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, ~0u);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &run.exit_code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The parent's copies of the handles are closed before host_run.err is read back.
    CloseHandle(err), CloseHandle(in), CloseHandle(out);
    run.err = ReadFile("host_run.err");
    return run;
}
