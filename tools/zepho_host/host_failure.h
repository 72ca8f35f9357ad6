// How zepho-host ends on a problem: one line on stderr naming it, an exit
// code for its kind, and no partial output left behind (the outputs remove
// their temporary files on every exit that did not commit them).
#pragma once

#include <string>

inline constexpr int kExitUsage = 2;          // a bad command line
inline constexpr int kExitPlugin = 3;         // a plug-in that cannot be loaded, is no filter, or crashed
inline constexpr int kExitInput = 4;          // a bad or unreadable clip or gain block
inline constexpr int kExitOutput = 5;         // an output that cannot be written
inline constexpr int kExitSearch = 6;         // a search that did not run or replaced nothing
inline constexpr int kExitSearchTimeout = 7;  // a search that did not end within its time limit
inline constexpr int kExitMemory = 8;         // not enough memory for the clip's frames

// Prints "zepho-host: message" on stderr, runs the cleanup (which removes
// partial outputs) and exits with `code` at once: the reading and writing
// threads may hold the C runtime's streams, whose flushing at exit could
// wait on them.
[[noreturn]] void Fail(int code, const std::string& message);
void SetFailureCleanup(void (*cleanup)());

// Fail with kExitMemory. A frame that cannot be allocated ends the run from
// wherever it happens: on the main thread, on the reader thread, or inside
// a service the plug-in called, where an exception must not unwind through
// the plug-in's code.
[[noreturn]] void FailOutOfMemory();

// Whether a progress line ("\rframe N ...") stands unfinished on stderr, so
// that a failure starts a line of its own.
void SetProgressLineOpen(bool open);
