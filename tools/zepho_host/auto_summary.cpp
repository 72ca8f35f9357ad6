/*
 * Turns an AutoChoice into the summary's two forms: a sentence for people and a space-separated
 * key=value line for scripts. Both forms branch on the gain source. Only a search carries a range,
 * and RangeKeys writes it the same way for the automatic choice and for a search set by hand, so
 * scripts read one format for both.
 */
#include "tools/zepho_host/auto_summary.h"

#include <cstdio>

namespace {
// " first=F last=L frames=N start=S": a search's range, as keys.
std::string RangeKeys(int first, int last, int frames, int start) {
    char line[128];
    std::snprintf(line, sizeof line, " first=%d last=%d frames=%d start=%d", first, last, frames, start);
    return line;
}
}  // namespace

std::string DescribeAutoChoice(const AutoChoice& c) {
    char line[640];
    // An empty why falls back to a name for the reason: kFlatBand gives "flat band", and any other
    // reason gives "many frames".
    const char* why =
        c.why.empty() ? (c.reason == AutoReason::kFlatBand ? "flat band" : "many frames") : c.why.c_str();
    // Only a search names its lines and frames. With c.frames == 1 the text reads "1 frame from
    // frame 0"; any other count takes the plural.
    if (c.source == GainSource::kSearch)
        std::snprintf(line, sizeof line,
                      "auto: the filter's search over lines %d-%d, %d frame%s from frame %d (%s); stripes %.2f %% deep, "
                      "learnt to within %.2f %%, %.2f %% expected to remain",
                      c.first, c.last, c.frames, c.frames == 1 ? "" : "s", c.start, why, c.stripe_depth_percent,
                      c.pattern_uncertainty_percent, c.expected_residual_percent);
    else
        std::snprintf(line, sizeof line,
                      "auto: %s, put into the gain block; %sstripes %.2f %% deep, learnt to within %.2f %%, %.2f %% "
                      "expected to remain",
                      why, c.source == GainSource::kPicture ? "narrow " : "", c.stripe_depth_percent,
                      c.pattern_uncertainty_percent, c.expected_residual_percent);
    return line;
}

std::string AutoChoiceKeys(const AutoChoice& c) {
    char line[256];
    std::snprintf(line, sizeof line, "source=%s depth=%.3f uncertainty=%.3f expected=%.3f", GainSourceName(c.source),
                  c.stripe_depth_percent, c.pattern_uncertainty_percent, c.expected_residual_percent);
    std::string keys = line;
    if (c.source == GainSource::kSearch) keys += RangeKeys(c.first, c.last, c.frames, c.start);
    return keys;
}

std::string SearchKeys(int first, int last, int frames, int start) {
    return std::string("source=") + GainSourceName(GainSource::kSearch) + RangeKeys(first, last, frames, start);
}
