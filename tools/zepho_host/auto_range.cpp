/*
 * Chooses the --search auto range from the frames held ahead in the clip: it reads them, gives the
 * analysis the luma of each frame it wants, and fails with kExitSearch on an empty read-ahead, a
 * refused choice, or a choice that does not fit the clip. Time spent reading is kept apart from
 * the total. WithChosenRange then copies the options with the chosen lines and frames set and
 * typed marked.
 */
#include "tools/zepho_host/auto_range.h"

#include <windows.h>

#include <string>
#include <vector>

#include "search/column_gain_rule.h"
#include "tools/zepho_host/clip_server.h"
#include "tools/zepho_host/host_clock.h"
#include "tools/zepho_host/host_failure.h"

AutoRange ChooseAutoRange(const Options& o) {
    AutoRange range;
    const double started = Seconds();
    const ReadAhead ahead = ReadAheadForAnalysis();
    range.frames_available = ahead.frames;
    // reading_seconds sums only time spent reading, here and for each luma plane below; seconds
    // covers the whole choice.
    range.reading_seconds = Seconds() - started;
    if (range.frames_available == 0) Fail(kExitSearch, "the clip has no frame to choose a search range from");

    const Y4mFormat& format = ClipFormat();
    AutoSearch analysis;
    analysis.Begin(format.width, format.height, format.bits, range.frames_available);
    std::vector<std::uint8_t> scratch;
    for (std::int32_t f = 0; f < range.frames_available; ++f) {
        // Frames the analysis does not want are neither read nor counted in frames_offered.
        if (!analysis.Wants(f)) continue;
        LumaPlane luma;
        const double reading = Seconds();
        luma.samples = ReadAheadLuma(f, scratch);
        range.reading_seconds += Seconds() - reading;
        luma.width = format.width;
        luma.height = format.height;
        luma.bits = format.bits;
        analysis.Add(f, luma);
        ++range.frames_offered;
    }
    range.choice = analysis.Choose();
    range.seconds = Seconds() - started;
    if (!range.choice.found) {
        std::string why = range.choice.refusal;
        if (ahead.cut)
            why += " (from a pipe it sees only the frames held ahead: " + std::to_string(range.frames_available) +
                   " of this clip at --read-ahead " + std::to_string(o.read_ahead_mib) +
                   " MiB; read the clip from a file, or raise --read-ahead)";
        Fail(kExitSearch, "--search auto: " + why);
    }
    // A choice outside the clip would search frames or lines that are not
    // there, and learnt gains must be one for each column.
    const AutoChoice& c = range.choice;
    // A learnt-gains choice has no lines or frames to check, only a gain count that must match
    // MeasuredColumns of the width.
    if (c.source != GainSource::kSearch) {
        if (c.gains.size() != std::size_t(MeasuredColumns(format.width)))
            Fail(kExitSearch, "--search auto learnt " + std::to_string(c.gains.size()) + " gains for the clip's " +
                                  std::to_string(format.width) + " columns");
        return range;
    }
    // The chosen frames must lie inside those held: with 100 available and c.frames 30, c.start
    // may be 0..70, as 71 would reach frame 100.
    if (c.first < 0 || c.last < c.first || c.last >= format.height || c.frames < 1 || c.start < 0 ||
        c.start > range.frames_available - c.frames)
        Fail(kExitSearch, "--search auto chose lines " + std::to_string(c.first) + "-" + std::to_string(c.last) + ", " +
                              std::to_string(c.frames) + " frames from frame " + std::to_string(c.start) +
                              ", outside the clip's " + std::to_string(format.height) + " lines and " +
                              std::to_string(range.frames_available) + " frames");
    return range;
}

Options WithChosenRange(const Options& o, const AutoChoice& c) {
    Options typed = o;
    typed.typed = true;
    typed.first = c.first;
    typed.last = c.last;
    typed.frames = c.frames;
    typed.start = c.start;
    return typed;
}
