// The run's outputs: the clip (a file, or standard output) and what goes
// with it (the gain block after a search, its table of gains). Each file is
// written under a temporary name, NAME.part, and all are renamed together
// once the clip is complete, the clip first: a run that fails leaves every
// earlier file as it was and no partial output. On standard output the clip
// is flushed instead; what a failed run wrote there cannot be taken back,
// so the exit code tells.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "tools/y4m/y4m.h"

// Opens the clip output, or ends through Fail (exit code 5).
void OpenClipOutput(const std::string& path);
std::FILE* ClipOutput();

// Writes a frame of the clip on a thread of its own, so that the write
// overlaps the work on the next frame. `planes` must stay as they are until
// the next WriteClipFrame or FinishClipWrites, which wait for this write
// (and end the run, exit code 5, when it failed).
void WriteClipFrame(const Y4mFormat& format, std::span<const std::uint8_t> planes);
void FinishClipWrites();

// Ends the run after a failed write of the clip, with errno as the write
// left it, saying why in words a user can act on.
[[noreturn]] void FailClipWrite(int error);

// Writes `bytes` to PATH.part now, to become PATH when the outputs are
// committed; ends through Fail when it cannot.
void StageOutput(const std::string& path, const std::string& bytes);

// Waits for the clip's writes, completes it and renames every output into
// place.
void CommitOutputs();

// Removes every temporary file not yet committed. Safe at exit, from the
// crash guard and from the search's watchdog thread.
void DiscardOutputs();
