#include "tools/zepho_host/clip_server.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <utility>

#include "tools/zepho_host/background_job.h"
#include "tools/zepho_host/host_failure.h"
#include "tools/zepho_host/search_report.h"

namespace {
constexpr int kServiceSlots = 64;

struct Clip {
    std::string name;
    std::FILE* in = nullptr;
    Y4mFormat format;
    int pitch = 0;
    bool seekable = false;
    std::int32_t next = 0;  // number of the next frame the main loop takes
    std::int32_t placed = -1;  // the filter's current frame when not `next` (PlaceFilterAt)
    std::int64_t size = -1;    // a file's length in bytes
    // Read ahead of the main loop, for frames next, next + 1, ...: from a
    // pipe the frames themselves, from a file the offsets of their frame
    // headers; `resume` is where the file's frame after them starts.
    std::deque<std::vector<std::uint8_t>> held;
    std::deque<std::int64_t> offsets;
    std::vector<std::int64_t> luma_offsets;  // a file's planes of frames next, next + 1, ... (ReadAheadForAnalysis)
    std::int64_t resume = -1;   // -1: the file is read in order, not ahead
    std::size_t held_limit = 0;  // frames a pipe may hold ahead
    bool ended = false;
    std::vector<std::uint8_t> scratch;  // a frame read ahead from a file
    std::vector<YcPixel> fetched;       // slot 0's buffer, valid until the next call
    ColumnMeasure* watcher = nullptr;   // also measures every frame served
    ServiceLog log;
};
Clip clip;

// While the main loop works on a frame, the reader thread reads the next
// one, when nothing has been read ahead for a search: in order, from where
// the input stands.
struct Prefetch {
    bool pending = false;
    std::int64_t number = 0;               // the frame it reads
    std::int64_t offset = -1, end = -1;    // where it starts and ends in a file
    std::vector<std::uint8_t> planes;
    int got = 0;  // as ReadY4mFrame: 1, 0 or -1
    std::string error;
};
Prefetch prefetch;
BackgroundJob reader;

[[noreturn]] void FailFrame(std::int64_t number, const std::string& error) {
    Fail(kExitInput, clip.name + ": frame " + std::to_string(number) + ": " + error);
}

std::int64_t Tell() { return _ftelli64(clip.in); }
void Seek(std::int64_t offset) {
    if (_fseeki64(clip.in, offset, SEEK_SET) != 0) Fail(kExitInput, clip.name + ": cannot seek: " + std::strerror(errno));
}

void ReadPrefetched(void*) try {
    if (clip.seekable) prefetch.offset = Tell();
    prefetch.got = ReadY4mFrame(clip.in, clip.format, prefetch.planes, prefetch.error);
    if (clip.seekable) prefetch.end = Tell();
} catch (const std::bad_alloc&) {
    FailOutOfMemory();  // on the reader thread: nothing would catch it
}

// Starts reading frame `next` on the reader thread, unless it is read ahead
// already or the clip has ended.
void StartPrefetch() {
    if (prefetch.pending || clip.ended || !clip.held.empty() || !clip.offsets.empty()) return;
    if (clip.resume >= 0) Seek(clip.resume), clip.resume = -1;
    prefetch.number = clip.next;
    prefetch.pending = reader.Start(ReadPrefetched, nullptr);
}

// Waits for the prefetch under way: true when it read a frame, false at the
// clean end of the clip; a bad frame ends the run.
bool FinishPrefetch() {
    reader.Wait();
    prefetch.pending = false;
    if (prefetch.got < 0) FailFrame(prefetch.number, prefetch.error);
    if (prefetch.got == 0) clip.ended = true;
    return prefetch.got > 0;
}

// Makes the frame of a prefetch under way the first one read ahead (a
// pipe's frame held, a file's offset known), so that whatever comes next
// finds the input as if the main thread had read it.
void JoinPrefetch() {
    if (!prefetch.pending || !FinishPrefetch()) return;
    if (clip.seekable) {
        clip.offsets.push_back(prefetch.offset);
        clip.resume = prefetch.end;
    } else {
        clip.held.push_back(std::move(prefetch.planes));
    }
}

// Reads the frame at the input's position; false at the clean end.
bool ReadFrame(std::int64_t number, std::vector<std::uint8_t>& planes) {
    std::string error;
    const int got = ReadY4mFrame(clip.in, clip.format, planes, error);
    if (got < 0) FailFrame(number, error);
    return got > 0;
}

// Makes frame `number` (at or after next) readable: held, or its offset
// known. False when the clip ends before it, or when a pipe would have to
// hold more than the bound (then the refusal is logged).
bool ReadAheadTo(std::int64_t number) {
    JoinPrefetch();
    const std::int64_t index = number - clip.next;
    if (clip.seekable) {
        while (std::int64_t(clip.offsets.size()) <= index) {
            if (clip.ended) return false;
            if (clip.resume < 0) clip.resume = Tell();
            Seek(clip.resume);
            const std::int64_t start = clip.resume;
            if (!ReadFrame(clip.next + std::int64_t(clip.offsets.size()), clip.scratch)) {
                clip.ended = true;
                return false;
            }
            clip.offsets.push_back(start);
            clip.resume = Tell();
        }
        return true;
    }
    while (std::int64_t(clip.held.size()) <= index) {
        if (clip.ended) return false;
        if (!clip.held.empty() && clip.held.size() >= clip.held_limit) {
            clip.log.refused_frame = number;
            return false;
        }
        std::vector<std::uint8_t> planes;
        if (!ReadFrame(clip.next + std::int64_t(clip.held.size()), planes)) {
            clip.ended = true;
            return false;
        }
        clip.held.push_back(std::move(planes));
    }
    return true;
}

// Reads frame `number` of a file again, at its offset, into `planes`.
void ReadAgain(std::int64_t number, std::vector<std::uint8_t>& planes) {
    Seek(clip.offsets[std::size_t(number - clip.next)]);
    if (!ReadFrame(number, planes)) FailFrame(number, "the file changed while it was read");
}

bool OurEdit(EditHandle edit) {
    if (edit == &clip) return true;
    ++clip.log.bad_handle_calls;
    return false;
}

YcPixel* ZEPHO_CDECL FrameImage(EditHandle edit, std::int32_t frame, std::int32_t offset) try {
    if (!OurEdit(edit)) return nullptr;
    const std::int64_t number = std::int64_t(frame) + offset;
    if (number < clip.next || !ReadAheadTo(number)) return nullptr;
    if (clip.seekable) ReadAgain(number, clip.scratch);
    PlanesToYc(clip.format, clip.seekable ? clip.scratch : clip.held[std::size_t(number - clip.next)],
               clip.fetched.data(), clip.pitch);
    if (clip.watcher) clip.watcher->Add(clip.fetched.data(), clip.pitch);
    return clip.fetched.data();
} catch (const std::bad_alloc&) {
    FailOutOfMemory();  // called from the plug-in: no exception may unwind through it
}

std::int32_t ZEPHO_CDECL CurrentFrame(EditHandle edit) {
    if (!OurEdit(edit)) return 0;
    return clip.placed >= 0 ? clip.placed : clip.next;
}

// Reads a frame header at the input's position and seeks past its planes:
// the offset of the planes, or -1 at the end of the clip, a bad header or
// a frame cut short.
std::int64_t SkipFrame() {
    std::string error;
    if (ReadY4mFrameHeader(clip.in, error) <= 0) return -1;
    const std::int64_t planes = Tell();
    if (planes + std::int64_t(clip.format.FrameBytes()) > clip.size) return -1;
    Seek(planes + std::int64_t(clip.format.FrameBytes()));
    return planes;
}

// Called before the main loop has taken a frame or read one ahead.
std::int32_t IndexFile() {
    JoinPrefetch();
    if (clip.resume < 0) clip.resume = Tell();
    Seek(clip.resume);
    clip.luma_offsets.clear();
    while (clip.offsets.size() < std::size_t(INT32_MAX)) {
        const std::int64_t start = Tell();
        const std::int64_t planes = SkipFrame();
        if (planes < 0) break;
        clip.offsets.push_back(start);
        clip.luma_offsets.push_back(planes);
        clip.resume = Tell();
    }
    return std::int32_t(clip.offsets.size());
}

ReadAhead HoldPipeFrames() {
    JoinPrefetch();
    while (!clip.ended && clip.held.size() < clip.held_limit) {
        std::vector<std::uint8_t> planes;
        if (!ReadFrame(clip.next + std::int64_t(clip.held.size()), planes)) clip.ended = true;
        else clip.held.push_back(std::move(planes));
    }
    return {std::int32_t(std::min<std::size_t>(clip.held.size(), INT32_MAX)), !clip.ended};
}

std::int32_t ZEPHO_CDECL FileInfo(EditHandle edit, FileInfoRecord* info) {
    if (!OurEdit(edit)) return 0;
    *info = FileInfoRecord{};
    info->width = clip.format.width;
    info->height = clip.format.height;
    return 1;
}

std::int32_t ZEPHO_CDECL SystemInfo(EditHandle edit, SystemInfoRecord* info) {
    if (!OurEdit(edit)) return 0;
    *info = SystemInfoRecord{};
    info->flags = kSystemEditing;
    info->pitch = clip.pitch;
    return 1;
}

// Every other slot: counts the call and returns 0. Services are cdecl, so a
// function that takes nothing is safe whatever the filter passes.
template <int N>
std::int32_t ZEPHO_CDECL StubService() {
    ++clip.log.stub_calls[N];
    return 0;
}

template <int... N>
void FillStubs(void** slots, std::integer_sequence<int, N...>) {
    ((slots[N] = reinterpret_cast<void*>(&StubService<N>)), ...);
}

void* serviceSlots[kServiceSlots];
}  // namespace

void OpenClip(const std::string& path, std::size_t read_ahead_bytes) {
    clip.name = path == "-" ? "standard input" : path;
    if (path == "-") {
        _setmode(_fileno(stdin), _O_BINARY);
        clip.in = stdin;
    } else if (!(clip.in = std::fopen(path.c_str(), "rb"))) {
        Fail(kExitInput, "cannot read " + path + ": " + std::strerror(errno));
    }
    // A disk file can be read again from an offset; a pipe or a console cannot.
    clip.seekable = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(clip.in)))) == FILE_TYPE_DISK;
    if (clip.seekable) clip.size = _filelengthi64(_fileno(clip.in));
    const std::string error = ReadY4mHeader(clip.in, clip.format);
    if (!error.empty()) Fail(kExitInput, clip.name + ": " + error);
    // A pitch beyond the width, as hosts have, so a filter that confuses the two shows it.
    clip.pitch = (clip.format.width + 15) / 16 * 16;
    clip.fetched.resize(std::size_t(clip.pitch) * clip.format.height);
    clip.held_limit = std::max<std::size_t>(1, read_ahead_bytes / clip.format.FrameBytes());
    clip.log.held_frames_limit = clip.seekable ? 0 : int(std::min<std::size_t>(clip.held_limit, INT32_MAX));
}

const Y4mFormat& ClipFormat() { return clip.format; }
int ClipPitch() { return clip.pitch; }
std::int32_t ClipNext() { return clip.next; }

bool NextFrameExists() { return ReadAheadTo(clip.next); }

bool TakeNextFrame(std::vector<std::uint8_t>& planes) {
    if (prefetch.pending) {
        // The usual way: the frame was read while the last one was worked on.
        if (!FinishPrefetch()) return false;
        std::swap(planes, prefetch.planes);
        ++clip.next;
        StartPrefetch();
        return true;
    }
    if (clip.held.empty() && clip.offsets.empty()) {
        // Nothing read ahead: straight on in the input.
        if (clip.resume >= 0) Seek(clip.resume), clip.resume = -1;
        if (clip.ended || !ReadFrame(clip.next, planes)) return clip.ended = true, false;
    } else if (clip.seekable) {
        ReadAgain(clip.next, planes);
        clip.offsets.pop_front();
    } else {
        planes = std::move(clip.held.front());
        clip.held.pop_front();
    }
    ++clip.next;
    StartPrefetch();
    return true;
}

const HostServiceTable* ClipServices() {
    FillStubs(serviceSlots, std::make_integer_sequence<int, kServiceSlots>());
    serviceSlots[kFrameImageSlot] = reinterpret_cast<void*>(&FrameImage);
    serviceSlots[kCurrentFrameSlot] = reinterpret_cast<void*>(&CurrentFrame);
    serviceSlots[kFileInfoSlot] = reinterpret_cast<void*>(&FileInfo);
    serviceSlots[kSystemInfoSlot] = reinterpret_cast<void*>(&SystemInfo);
    return reinterpret_cast<const HostServiceTable*>(serviceSlots);
}

ReadAhead ReadAheadForAnalysis() {
    if (clip.seekable) return {IndexFile(), false};
    return HoldPipeFrames();
}

const std::uint8_t* ReadAheadLuma(std::int32_t number, std::vector<std::uint8_t>& scratch) {
    const std::size_t index = std::size_t(number - clip.next);
    if (!clip.seekable) return clip.held[index].data();
    scratch.resize(clip.format.LumaBytes());
    Seek(clip.luma_offsets[index]);
    if (std::fread(scratch.data(), 1, scratch.size(), clip.in) != scratch.size())
        FailFrame(number, "the file changed while it was read");
    return scratch.data();
}

void PlaceFilterAt(std::int32_t frame) { clip.placed = frame; }

void EndReadAhead() {
    if (!clip.seekable || clip.offsets.empty()) return;
    clip.resume = clip.offsets.front();
    clip.offsets.clear();
    clip.luma_offsets.clear();
    clip.ended = false;
}

void WatchServedFrames(ColumnMeasure* measure) { clip.watcher = measure; }

EditHandle ClipEdit() { return &clip; }
const ServiceLog& ClipServiceLog() { return clip.log; }
