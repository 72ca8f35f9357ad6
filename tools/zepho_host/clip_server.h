// The input clip as the filter sees it through the host's services: frames
// by number (slot 0), the number of the current frame (slot 6), the frame
// size (slot 23) and the editing state with the row pitch (slot 40); every
// other slot answers 0 and is counted.
//
// The main loop takes the frames in order. A search asks for frames ahead
// of it, which the main loop still has to pass through the filter
// afterwards: from a file they are read again when their turn comes (only
// their offsets are kept), from a pipe they are held in memory, up to a
// bound (--read-ahead); a frame beyond it is not served (a null frame),
// which fails the search rather than the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_api/host_records.h"
#include "tools/y4m/y4m.h"

// Opens the clip ("-": standard input) and reads its header, or ends
// through Fail (exit code 4). `read_ahead_bytes` bounds the frames held
// from a pipe.
void OpenClip(const std::string& path, std::size_t read_ahead_bytes);
const Y4mFormat& ClipFormat();
int ClipPitch();  // pixels between the lines of the frames served

// The main loop's next frame, number ClipNext(), into `planes`; false at
// the clean end of the clip. A bad frame ends the run through Fail.
bool TakeNextFrame(std::vector<std::uint8_t>& planes);
std::int32_t ClipNext();

// Whether frame ClipNext() exists; reads it ahead if needed.
bool NextFrameExists();

// For --search auto, before the first frame is taken: makes frames 0, 1, ...
// readable ahead for the analysis and returns how many are: from a file
// every frame of the clip (only their offsets are kept, found by reading
// the frame headers and seeking past the planes), from a pipe as many as
// the read-ahead bound holds (the frames themselves). A bad frame header
// ends the counting; the main loop reports it when it gets there.
struct ReadAhead {
    std::int32_t frames = 0;
    bool cut = false;  // a pipe's clip goes on beyond them
};
ReadAhead ReadAheadForAnalysis();
// The luma plane of frame `number` (below that count) as the clip stores
// it, read from a file at its offset (into `scratch`) or taken from the
// frame held: valid until the next call.
const std::uint8_t* ReadAheadLuma(std::int32_t number, std::vector<std::uint8_t>& scratch);

// The frame the filter is told it stands at (slot 6): normally the next
// one the main loop takes; for --search auto the chosen start, while no
// frame has been passed through yet. -1: back to the main loop's.
void PlaceFilterAt(std::int32_t frame);

// After a search: a file forgets the offsets it read ahead and reads on in
// order from the main loop's next frame (on the reader thread again); a
// pipe keeps the frames it holds.
void EndReadAhead();

// Every frame served through slot 0 from now on is also added to `measure`
// (none: nullptr).
class ColumnMeasure;
void WatchServedFrames(ColumnMeasure* measure);

// The host's side of the filter table for this clip.
const HostServiceTable* ClipServices();
EditHandle ClipEdit();

// What the filter did with the services, for the summary and the checks
// after a search.
struct ServiceLog {
    int bad_handle_calls = 0;
    int stub_calls[64] = {};
    std::int64_t refused_frame = -1;  // a frame beyond the read-ahead bound, or -1
    int held_frames_limit = 0;        // how many frames of this clip the bound holds
};
const ServiceLog& ClipServiceLog();
