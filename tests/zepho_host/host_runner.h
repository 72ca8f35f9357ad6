// Runs zepho-host.exe as a separate process, as a user or a script would,
// for the tests of the reference host under Wine.
#pragma once

#include <windows.h>

#include <string>

struct HostRun {
    DWORD exit_code = ~0u;  // ~0u: it did not end within the time limit (and was killed)
    std::string err;        // what the host printed on stderr
};

// Runs "zepho-host.exe `args`" in the current folder, standard input from
// `stdin_path` and standard output to `stdout_path` when given (else NUL).
HostRun RunHost(const std::string& args, const std::string& stdin_path = "", const std::string& stdout_path = "",
                DWORD time_limit_ms = 60000);

// Runs "zepho-host.exe `args`" with its standard input and output on pipes:
// `input` is written into the first (then it is closed); of the second,
// at most `keep` bytes are read into `*out`, and then its read end is
// closed, as when the program that reads the output goes away.
HostRun RunHostPiped(const std::string& args, const std::string& input, std::string* out,
                     std::size_t keep = std::string::npos, DWORD time_limit_ms = 60000);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
