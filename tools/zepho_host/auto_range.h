// --search auto: before the first frame goes through the filter, the host
// offers the clip's luma to the analysis (tools/auto_search) and takes its
// choice of lines, frames and start, or its refusal. From a file every frame
// of the clip can be chosen, and only the frames the analysis wants are
// read (their luma planes, at their offsets); from a pipe, the frames the
// read-ahead bound holds, which are then passed through the filter from
// memory.
#pragma once

#include "tools/auto_search/auto_search.h"
#include "tools/zepho_host/host_options.h"
#include "tools/zepho_host/harm_guard.h"

struct AutoRange {
    AutoChoice choice;
    int frames_available = 0;  // frames the analysis could choose from
    int frames_offered = 0;    // frames it looked at
    double seconds = 0;        // the look, reading included
    double reading_seconds = 0;  // of which counting the frames and reading their luma
    PatternLeft left;            // what the gains the search wrote leave of the learnt pattern
};

// Runs the analysis over the opened clip before its first frame is taken.
// A refusal ends the run (exit code 6, one line, no output); so does a clip
// without a frame.
AutoRange ChooseAutoRange(const Options& options);

// `options` with the chosen range typed in, as --search FIRST,LAST,FRAMES@START.
Options WithChosenRange(const Options& options, const AutoChoice& choice);
