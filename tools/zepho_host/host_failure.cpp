/*
 * Ends the run on a problem: one stderr line, preceded by a newline while a progress line is open,
 * then the registered cleanup and an immediate exit with the given code.
 */
#include "tools/zepho_host/host_failure.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool progress_line_open = false;
void (*failure_cleanup)() = nullptr;
}  // namespace

void SetFailureCleanup(void (*cleanup)()) { failure_cleanup = cleanup; }

void SetProgressLineOpen(bool open) { progress_line_open = open; }

[[noreturn]] void Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%szepho-host: %s\n", progress_line_open ? "\n" : "", message.c_str());
    std::fflush(stderr);
    if (failure_cleanup) failure_cleanup();
    std::_Exit(code);
}

[[noreturn]] void FailOutOfMemory() { Fail(kExitMemory, "not enough memory for the clip's frames"); }
