/*
 * Repeats the filter's column measure on the host and turns it, with the gains the filter wrote,
 * into a summary and text. ColumnMeasure is armed with the confirmed range and then given each
 * served frame; Average reads its result, which ScaledTargetOf, GainsOfTheRule and Summarize pass
 * through the shared rule of search/column_gain_rule.h. SummarizeGains, DescribeGains and GainsCsv
 * need the gains only.
 */
#include "tools/zepho_host/search_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "search/column_gain_rule.h"
#include "search/search_lines.h"

void ColumnMeasure::Arm(int first, int last, int frames, int width, int height) {
    // LinesToSearch orders the range and cuts it to the frame, so first_ and lines_ can differ
    // from the arguments.
    const SearchLines lines = LinesToSearch(first, last, height);
    first_ = lines.first;
    lines_ = lines.count;
    frames_ = frames;
    // One 64-bit sum per measured column; a negative column count gives none.
    sums_.assign(std::size_t(std::max(MeasuredColumns(width), 0)), 0);
}

void ColumnMeasure::Add(const YcPixel* frame, int pitch) {
    // An unarmed measure, with no lines or no frames, adds nothing, which also keeps frames_ from
    // being a divisor of 0.
    if (!Armed()) return;
    for (int y = first_; y < first_ + lines_; ++y) {
        const YcPixel* line = frame + std::ptrdiff_t(y) * pitch;
        // Dividing each pixel before summing follows the filter: with 3 frames, a luma of 100 adds
        // 33 per frame, not 33.33.
        for (std::size_t x = 0; x < sums_.size(); ++x) sums_[x] += line[x].y / frames_;  // truncated per pixel
    }
}

// Truncated as well: a column sum of 250 over 3 lines gives 83. Reads lines_ as the divisor, so
// the measure must be armed.
std::int32_t ColumnMeasure::Average(int column) const { return std::int32_t(sums_[std::size_t(column)] / lines_); }

namespace {
// The target: the mean of the columns above a quarter of the largest
// average, scaled; 0 where no column counts.
std::int32_t ScaledTargetOf(const ColumnMeasure& measure) {
    std::int32_t largest = 0;
    for (int x = 0; x < measure.Columns(); ++x) largest = std::max(largest, measure.Average(x));
    std::int32_t sum = 0, count = 0;
    for (int x = 0; x < measure.Columns(); ++x)
        if (CountsTowardsTarget(measure.Average(x), largest)) sum += measure.Average(x), ++count;
    // When no column counts, the target is 0 rather than a division by a zero count.
    return count ? ScaledTarget(sum, count) : 0;
}
}  // namespace

std::vector<std::int16_t> GainsOfTheRule(const ColumnMeasure& measure) {
    std::vector<std::int16_t> gains;
    // An unarmed measure yields an empty vector, not gains from zero averages.
    if (!measure.Armed()) return gains;
    const std::int32_t scaled_target = ScaledTargetOf(measure);
    for (int x = 0; x < measure.Columns(); ++x) gains.push_back(ColumnGain(scaled_target, measure.Average(x)));
    return gains;
}

SearchSummary Summarize(const ColumnMeasure& measure, const std::int16_t* gains) {
    // Without columns or an arming only the column count is reported, and gains is not read.
    if (measure.Columns() == 0 || !measure.Armed()) {
        SearchSummary s;
        s.columns = measure.Columns();
        return s;
    }
    SearchSummary s = SummarizeGains(gains, measure.Columns());
    const std::int32_t scaled_target = ScaledTargetOf(measure);
    for (int x = 0; x < s.columns; ++x) {
        switch (ColumnOutcomeFor(scaled_target, measure.Average(x))) {
        case ColumnOutcome::below_min_average: ++s.below_16; break;
        case ColumnOutcome::above_max_gain: ++s.above_limit; break;
        case ColumnOutcome::measured: break;
        }
    }
    return s;
}

SearchSummary SummarizeGains(const std::int16_t* gains, int columns) {
    SearchSummary s;
    s.columns = columns;
    if (columns <= 0) return s;
    double squares = 0;
    // Seeded with the first gain, so the smallest and largest are taken among the gains themselves
    // and not against 0.
    s.smallest = s.largest = double(gains[0]) / kNeutralGain;
    for (int x = 0; x < columns; ++x) {
        const double gain = double(gains[x]) / kNeutralGain;
        s.smallest = std::min(s.smallest, gain);
        s.largest = std::max(s.largest, gain);
        // Deviations from 1.0: gains 0.9 and 1.1 give squares totalling 0.02, mean 0.01, so 10 %.
        squares += (gain - 1) * (gain - 1);
    }
    s.rms_percent = 100 * std::sqrt(squares / columns);
    return s;
}

std::string DescribeGains(const SearchSummary& s) {
    char line[128];
    std::snprintf(line, sizeof line, "gains %.3f to %.3f, rms deviation from 1.0 %.2f %%", s.smallest, s.largest,
                  s.rms_percent);
    return line;
}

std::string Describe(const SearchSummary& s) {
    char line[256];
    std::snprintf(line, sizeof line, "%d columns measured: %s; %d left at 1.0 (%d with an average below 16, %d with a "
                  "quotient above 32737)",
                  s.columns, DescribeGains(s).c_str(), s.below_16 + s.above_limit, s.below_16, s.above_limit);
    return line;
}

std::string GainsCsv(const std::int16_t* gains, int columns) {
    std::string csv = "column,gain,gain/16384\n";
    char line[64];
    for (int x = 0; x < columns; ++x) {
        std::snprintf(line, sizeof line, "%d,%d,%.6f\n", x, gains[x], double(gains[x]) / kNeutralGain);
        csv += line;
    }
    return csv;
}
