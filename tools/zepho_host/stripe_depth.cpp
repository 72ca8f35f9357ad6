/*
 * Measures how deep a clip's vertical stripes are, as the rms spread of the column means around
 * their own mean, in percent. ColumnSums adds the luma of the chosen lines straight from Y4M
 * planes of 8 or more bits. Means and CorrectedMeans take the averages of a ColumnMeasure, the
 * latter scaled as the gains at a given strength would scale them. StripeDepthPercent leaves out
 * columns too dark for the estimation before taking the spread.
 */
#include "tools/zepho_host/stripe_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "search/column_gain_rule.h"
#include "search/search_lines.h"
#include "tools/y4m/y4m.h"

void ColumnSums::Arm(int first, int last, int width, int height, int bits) {
    const SearchLines lines = LinesToSearch(first, last, height);
    first_ = lines.first;
    lines_ = lines.count;
    width_ = width;
    bits_ = bits;
    // Arming restarts the frame count and every sum, so one ColumnSums can measure again.
    frames_ = 0;
    sums_.assign(std::size_t(std::max(width, 0)), 0);
    frame_sums_.assign(sums_.size(), 0);
}

// Each call adds one frame's luma plane of width_ samples per line; its sums go first to 32-bit
// counters, then into the 64-bit totals.
void ColumnSums::AddPlane(const std::uint8_t* luma) {
    if (lines_ <= 0) return;
    // One frame's column sums fit 32 bits: 4096 lines of 16-bit samples.
    std::fill(frame_sums_.begin(), frame_sums_.end(), 0u);
    std::uint32_t* sums = frame_sums_.data();
    const std::size_t width = std::size_t(width_);
    for (int y = first_; y < first_ + lines_; ++y) {
        if (bits_ > 8) {
            // A word above the depth's largest sample reads as that, as the
            // host reads it for the filter.
            const std::uint8_t* line = luma + std::size_t(y) * width * 2;
            const std::uint32_t top = std::uint32_t(SampleMax(bits_));
            for (std::size_t x = 0; x < width; ++x)
                sums[x] += std::min(std::uint32_t(line[2 * x]) | std::uint32_t(line[2 * x + 1]) << 8, top);
        } else {
            const std::uint8_t* line = luma + std::size_t(y) * width;
            for (std::size_t x = 0; x < width; ++x) sums[x] += line[x];
        }
    }
    for (std::size_t x = 0; x < width; ++x) sums_[x] += frame_sums_[x];
    ++frames_;
}

double ColumnSums::Mean(int x) const {
    // Zero when no frame was added or no line is searched, instead of a division by zero.
    return frames_ && lines_ ? double(sums_[std::size_t(x)]) / (double(frames_) * lines_) : 0;
}

double RmsOfScaledPercent(const std::vector<double>& v) {
    double sum = 0;
    for (double e : v) sum += e;
    // An empty list gives 0 %; a list whose sum is not positive has no mean to scale by and gives
    // 100 %.
    if (v.empty()) return 0;
    if (!(sum > 0)) return 100;
    const double mean = sum / double(v.size());
    double squares = 0;
    // Each value is taken relative to the mean, so the result does not depend on the levels: means
    // 90 and 110 give 10 %.
    for (double e : v) squares += (e / mean - 1) * (e / mean - 1);
    return 100 * std::sqrt(squares / double(v.size()));
}

double StripeDepthPercent(const std::vector<double>& means, int bits) {
    // The estimation's least measurable average, in the host's 12 bits, in
    // the clip's own levels.
    const double dark = std::ldexp(double(kMinAverage), ShiftDown(bits) - ShiftUp(bits));
    std::vector<double> measurable;
    for (double m : means)
        if (m >= dark) measurable.push_back(m);
    return RmsOfScaledPercent(measurable);
}

double StripeDepthPercent(const ColumnSums& sums) {
    std::vector<double> means(std::size_t(sums.Columns()));
    for (int x = 0; x < sums.Columns(); ++x) means[std::size_t(x)] = sums.Mean(x);
    return StripeDepthPercent(means, sums.Bits());
}

std::vector<double> Means(const ColumnMeasure& measure) {
    std::vector<double> means(std::size_t(measure.Columns()));
    if (!measure.Armed()) return means;
    for (int x = 0; x < measure.Columns(); ++x) means[std::size_t(x)] = measure.Average(x);
    return means;
}

std::vector<double> CorrectedMeans(const ColumnMeasure& measure, const std::int16_t* gains, int strength) {
    std::vector<double> means = Means(measure);
    for (std::size_t x = 0; x < means.size(); ++x) {
        const double gain = double(gains[x]) / kNeutralGain;
        // Blends toward the gain by strength/256: strength 0 leaves the mean, 256 applies the
        // whole gain, and 128 with a gain of 1.2 scales by 1.1.
        means[x] *= ((256 - strength) + strength * gain) / 256;
    }
    return means;
}
