/*
 * Reports a fatal error on standard error, first ending an open progress line, and exits the
 * process with the given code.
 */
#include "tools/host/host_failure.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool progress_line_open = false;
}

void SetProgressLineOpen(bool open) { progress_line_open = open; }

[[noreturn]] void Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%szepho-host: %s\n", progress_line_open ? "\n" : "", message.c_str());
    std::exit(code);
}
