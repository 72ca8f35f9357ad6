/*
 * Judges a --search auto result before anything is written. HarmRefusal compares the measured
 * stripe depth before and after. PatternLeftByGains and PatternHarmRefusal weigh what the gains
 * leave of the learnt pattern. Each refusal is "" when the gains pass, otherwise a full message
 * ending in kAutoSearchAdvice.
 */
#include "tools/zepho_host/harm_guard.h"

#include <algorithm>
#include <cstdio>

#include "correction/column_gain_table.h"
#include "tools/auto_search/auto_search.h"
#include "tools/zepho_host/stripe_depth.h"

std::string HarmRefusal(double before, double after, int first, int last, int start, int frames, const char* leaves) {
    // Equal depths pass: only a strict rise refuses. The frames print as start to start + frames −
    // 1, so start 10 with 5 frames reads "frames 10-14".
    if (after <= before) return "";
    char line[400];
    std::snprintf(line, sizeof line,
                  "--search auto: the correction %s lines %d-%d of frames %d-%d more uneven than they were (stripe "
                  "depth %.2f %% after, %.2f %% before); nothing is written: %s",
                  leaves, first, last, start, start + frames - 1, after, before, kAutoSearchAdvice);
    return line;
}

PatternLeft PatternLeftByGains(const std::vector<double>& pattern, const std::int16_t* gains, int columns) {
    // Columns below 0 count as 0. n is the shorter of the pattern and the measured columns, so no
    // gain beyond the pattern is read.
    const std::size_t n = std::min(pattern.size(), std::size_t(std::max(columns, 0)));
    const std::vector<double> p(pattern.begin(), pattern.begin() + std::ptrdiff_t(n));
    std::vector<double> kept(n);
    for (std::size_t x = 0; x < n; ++x) kept[x] = double(std::max(gains[x], std::int16_t(0))) / kNeutralGain * p[x];
    return {RmsOfScaledPercent(kept), RmsOfScaledPercent(p)};
}

std::string PatternHarmRefusal(const PatternLeft& left, int first, int last, int start, int frames) {
    // Such gains are not clearly better than none: the pattern they leave is
    // the picture of the searched range, carved into every frame.
    if (left.left_percent <= kMaxResidualShare * left.depth_percent) return "";
    char line[400];
    std::snprintf(line, sizeof line,
                  "--search auto: the search over lines %d-%d of %d frame%s from frame %d would leave %.2f %% of "
                  "column pattern in the clip against its %.2f %% stripes (more than half: the gains follow the "
                  "picture there, not the stripes); nothing is written: %s",
                  first, last, frames, frames == 1 ? "" : "s", start, left.left_percent, left.depth_percent,
                  kAutoSearchAdvice);
    return line;
}
