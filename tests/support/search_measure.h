// Runs the plug-in's own search and correction on a test clip in memory,
// and measures what they leave: the residual column pattern of a corrected
// clip against its clean original. For every column, the sum of the
// corrected clip's luma over all frames and lines divided by the clean
// clip's, scaled by the mean of these ratios over the columns; the rms of
// (ratio − 1), in percent. 0 for a perfect correction; a search that carves
// the scene into stripes leaves more than the input had.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/clip_scenarios.h"
#include "tests/support/striped_clip.h"
#include "tools/auto_search/auto_search.h"

double ResidualPercent(const Clip& clip, const Clip& clean);

// The fine stripes of a corrected clip, those a viewer sees without the
// slow ripple across the width: the ratios of ResidualPercent, each divided
// by the mean ratio of the 33 columns around it (fewer at the edges); the
// rms of that less 1, in percent.
double FineStripesPercent(const Clip& clip, const Clip& clean);

// The luma PSNR of a clip against the clean one, in dB (the peak: the
// depth's white); 99 where they are the same.
double LumaPsnr(const Clip& clip, const Clip& clean);

// The clip corrected at full strength with these gains (16384 = 1.0), one
// per column.
Clip CorrectWithGains(const Clip& striped, const std::vector<std::int16_t>& gains);

// The clip corrected at full strength with the gains that EstimateColumnGains
// measures over `range` (lines first..last of `frames` frames from `start`),
// each frame through the host's 12-bit scale and back as zepho-host does.
// `replaced` tells whether the estimation replaced the gains; when it did
// not, the clip comes back uncorrected.
Clip SearchAndCorrect(const Clip& striped, const HandRange& range, bool* replaced = nullptr);

// The gains that EstimateColumnGains writes for `range` (neutral where it
// replaced nothing; `replaced` tells which), its first clip.width entries.
std::vector<std::int16_t> SearchGains(const Clip& striped, const HandRange& range, bool* replaced = nullptr);

// The clip corrected with the exact inverse of the known pattern (scaled to
// a mean of 1): the floor that no range can go below, above 0 where the
// stripes clipped white samples.
Clip CorrectWithTruePattern(const Clip& striped);

// The dialog's own range: lines 16 to height − 17 of one frame, at frame 0.
HandRange DialogDefaultRange(const Clip& clip);

// AutoSearch over the clip, offered every frame it wants; `looked_at`
// receives how many it took.
AutoChoice RunAutoSearch(const Clip& clip, int* looked_at = nullptr);

// The choice as a range (meaningless when !choice.found).
HandRange ChosenRange(const AutoChoice& choice);

// The clip corrected as the choice says: the plug-in's search over its
// range, or its learnt gains; the clip itself where it refused.
Clip CorrectAsChosen(const Clip& striped, const AutoChoice& choice);
