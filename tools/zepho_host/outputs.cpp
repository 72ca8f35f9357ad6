#include "tools/zepho_host/outputs.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/zepho_host/background_job.h"
#include "tools/zepho_host/host_failure.h"
#include "tools/zepho_host/plugin_module.h"

namespace {
struct PendingFile {
    std::string path, temp;
};

// The files to rename when the run is complete: the clip first (unless it
// goes to standard output), then the staged ones.
PendingFile pending[4];
int pending_count = 0;
std::FILE* clip = nullptr;
bool clip_is_stdout = false;
volatile LONG committing = 0;  // set once renaming starts: nothing is discarded after

// The frame being written on the writer thread, and how that went.
struct FrameWrite {
    const Y4mFormat* format = nullptr;
    std::span<const std::uint8_t> planes;
    bool failed = false;
    int error = 0;  // errno of the failed write, read on that thread
};
FrameWrite frame_write;
BackgroundJob writer;

void WriteFrame(void*) {
    if (!WriteY4mFrame(clip, *frame_write.format, frame_write.planes)) {
        frame_write.error = errno;
        frame_write.failed = true;
    }
}

// Why writing `path` failed: msvcrt under Wine may report a full disk as
// EINVAL, so the free space of the file's folder is asked as well.
std::string WriteError(const std::string& path, int error) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    ULARGE_INTEGER free{};
    if (GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr) && free.QuadPart < (1u << 20))
        return "the disk is full";
    return std::strerror(error);
}

PendingFile& AddPending(const std::string& path) {
    if (pending_count == int(std::size(pending))) Fail(kExitOutput, "too many outputs");
    pending[pending_count] = {path, path + ".part"};
    return pending[pending_count++];
}
}  // namespace

void OpenClipOutput(const std::string& path) {
    SetFailureCleanup(DiscardOutputs);  // every failure exits through here
    if (path == "-") {
        _setmode(_fileno(stdout), _O_BINARY);
        clip = stdout;
        clip_is_stdout = true;
        return;
    }
    const PendingFile& f = AddPending(path);
    clip = std::fopen(f.temp.c_str(), "wb");
    if (!clip) Fail(kExitOutput, "cannot write " + f.temp + ": " + std::strerror(errno));
}

std::FILE* ClipOutput() { return clip; }

[[noreturn]] void FailClipWrite(int error) {
    if (clip_is_stdout) Fail(kExitOutput, "cannot write to standard output: " + std::string(std::strerror(error)));
    Fail(kExitOutput, "cannot write " + pending[0].temp + ": " + WriteError(pending[0].temp, error));
}

void WriteClipFrame(const Y4mFormat& format, std::span<const std::uint8_t> planes) {
    FinishClipWrites();
    frame_write.format = &format;
    frame_write.planes = planes;
    if (!writer.Start(WriteFrame, nullptr)) WriteFrame(nullptr);
}

void FinishClipWrites() {
    writer.Wait();
    if (frame_write.failed) FailClipWrite(frame_write.error);
}

void StageOutput(const std::string& path, const std::string& bytes) {
    const PendingFile& f = AddPending(path);
    std::FILE* out = std::fopen(f.temp.c_str(), "wb");
    if (!out) Fail(kExitOutput, "cannot write " + f.temp + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) Fail(kExitOutput, "cannot write " + f.temp + ": " + WriteError(f.temp, errno));
}

void CommitOutputs() {
    FinishClipWrites();
    if (std::fflush(clip) != 0) FailClipWrite(errno);
    if (!clip_is_stdout) {
        const bool closed = std::fclose(clip) == 0;
        clip = nullptr;
        if (!closed) Fail(kExitOutput, "cannot write " + pending[0].temp + ": " + WriteError(pending[0].temp, errno));
    }
    InterlockedExchange(&committing, 1);
    for (int i = 0; i < pending_count; ++i) {
        if (MoveFileExA(pending[i].temp.c_str(), pending[i].path.c_str(), MOVEFILE_REPLACE_EXISTING)) continue;
        const DWORD error = GetLastError();
        for (int j = i; j < pending_count; ++j) DeleteFileA(pending[j].temp.c_str());
        std::string written;
        for (int j = 0; j < i; ++j) written += (j ? ", " : " (") + pending[j].path + (j + 1 == i ? " written)" : "");
        Fail(kExitOutput, "cannot rename " + pending[i].temp + " to " + pending[i].path + ": " + SystemMessage(error) + written);
    }
    pending_count = 0;
}

void DiscardOutputs() {
    if (InterlockedCompareExchange(&committing, 1, 0) != 0) return;
    writer.Wait();  // the file is closed below
    // A file that is still open cannot be deleted on Windows.
    if (clip && !clip_is_stdout) {
        std::fclose(clip);
        clip = nullptr;
    }
    for (int i = 0; i < pending_count; ++i) DeleteFileA(pending[i].temp.c_str());
}
