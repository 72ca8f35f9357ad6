// How a search went, in figures a user can judge the chosen range by
// without a plot. The host measures the column averages of the searched
// lines itself, from the frames it serves, with the filter's arithmetic
// (each luminance ÷ N truncated, the sum ÷ the line count truncated); with
// the gains the filter wrote, that tells which columns were left at 1.0 and
// why, by the estimation's own rule (search/column_gain_rule.h). Portable, so
// that it is tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_api/host_records.h"

class ColumnMeasure {
public:
    // The search over lines first..last (either order; cut to the frame, as
    // the filter cuts it) of `frames` frames of a `width` × `height` clip.
    // Only the first 4096 columns are measured, as the filter measures them.
    void Arm(int first, int last, int frames, int width, int height);
    bool Armed() const { return lines_ > 0 && frames_ > 0; }
    // One served frame: its lines at `pitch` pixels apart.
    void Add(const YcPixel* frame, int pitch);

    int Columns() const { return int(sums_.size()); }
    std::int32_t Average(int column) const;

private:
    int first_ = 0, lines_ = 0, frames_ = 0;
    std::vector<std::int64_t> sums_;
};

struct SearchSummary {
    int columns = 0;       // measured
    int below_16 = 0;      // left at 1.0: average below 16
    int above_limit = 0;   // left at 1.0: quotient above 32737
    double smallest = 0, largest = 0;  // of the gains written, in units of 1.0
    double rms_percent = 0;            // rms deviation of the gains from 1.0, in percent
};

// The summary of a search measured by `measure`, whose gains the filter
// wrote into `gains` (its first measure.Columns() entries).
SearchSummary Summarize(const ColumnMeasure& measure, const std::int16_t* gains);

// The gains the filter's estimation writes for the search `measure` took
// the averages of, by its own rule (search/column_gain_rule.h): the host's
// measure and the estimation agree to the bit, which the tests check on
// random frames.
std::vector<std::int16_t> GainsOfTheRule(const ColumnMeasure& measure);

// One line: "40 columns measured: gains 0.912 to 1.103, rms deviation from
// 1.0 4.21 %; 3 left at 1.0 (2 with an average below 16, 1 with a quotient
// above 32737)".
std::string Describe(const SearchSummary& summary);

// The gains of columns 0..columns − 1 as a summary (none left at 1.0 by a
// search): "gains 0.912 to 1.103, rms deviation from 1.0 4.21 %".
SearchSummary SummarizeGains(const std::int16_t* gains, int columns);
std::string DescribeGains(const SearchSummary& summary);

// "column,gain,gain/16384" and a line per column 0..columns-1.
std::string GainsCsv(const std::int16_t* gains, int columns);
