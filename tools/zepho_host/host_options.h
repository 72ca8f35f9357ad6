// The command line of zepho-host.exe. Parsing is a pure function of the
// arguments, so that it can be tested and fuzzed natively.
#pragma once

#include <span>
#include <string>

struct Options {
    bool help = false;
    bool info = false;
    int strength = -1;  // -1: the track's default
    bool search = false;
    bool typed = false;  // false: keep the dialog's own values
    bool automatic = false;  // --search auto: the host chooses the range and the start frame
    int first = 0, last = 0, frames = 0, start = 0;
    int search_timeout = 600;  // seconds the search command may take
    int read_ahead_mib = 512;  // memory for frames read ahead from a pipe
    std::string gains, gains_csv, plugin, input, output;
};

extern const char* const kUsage;

// Reads the arguments after the program's name into `options`. "" on
// success, else what is wrong (with the usage where it helps).
std::string ParseCommandLine(std::span<const std::string> args, Options& options);
