#include "tools/zepho_host/stripe_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "search/column_gain_rule.h"
#include "tools/y4m/y4m.h"

void ColumnSums::Arm(int first, int last, int width, int height, int bits) {
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    first_ = first;
    lines_ = last >= first ? last - first + 1 : 0;
    width_ = width;
    bits_ = bits;
    frames_ = 0;
    sums_.assign(std::size_t(std::max(width, 0)), 0);
    frame_sums_.assign(sums_.size(), 0);
}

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
    return frames_ && lines_ ? double(sums_[std::size_t(x)]) / (double(frames_) * lines_) : 0;
}

namespace {
// The rms deviation from 1, in percent, of v scaled to a mean of 1; 100 when
// its mean is not above 0.
double RmsOfScaledPercent(const std::vector<double>& v) {
    double sum = 0;
    for (double e : v) sum += e;
    if (v.empty()) return 0;
    if (!(sum > 0)) return 100;
    const double mean = sum / double(v.size());
    double squares = 0;
    for (double e : v) squares += (e / mean - 1) * (e / mean - 1);
    return 100 * std::sqrt(squares / double(v.size()));
}
}  // namespace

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
        means[x] *= ((256 - strength) + strength * gain) / 256;
    }
    return means;
}

std::string DescribeAutoChoice(const AutoChoice& c) {
    char line[640];
    const char* why =
        c.why.empty() ? (c.reason == AutoReason::kFlatBand ? "flat band" : "many frames") : c.why.c_str();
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

const char* SourceKey(GainSource source) {
    switch (source) {
        case GainSource::kSearch: return "search";
        case GainSource::kMotion: return "motion";
        case GainSource::kPicture: return "picture";
    }
    return "";
}

std::string AutoChoiceKeys(const AutoChoice& c) {
    char line[256];
    std::snprintf(line, sizeof line, "source=%s depth=%.3f uncertainty=%.3f expected=%.3f", SourceKey(c.source),
                  c.stripe_depth_percent, c.pattern_uncertainty_percent, c.expected_residual_percent);
    std::string keys = line;
    if (c.source == GainSource::kSearch) keys += SearchKeys(c.first, c.last, c.frames, c.start).substr(13);
    return keys;
}

std::string SearchKeys(int first, int last, int frames, int start) {
    char line[128];
    std::snprintf(line, sizeof line, "source=search first=%d last=%d frames=%d start=%d", first, last, frames, start);
    return line;
}

std::string HarmRefusal(double before, double after, int first, int last, int start, int frames, const char* leaves) {
    if (after <= before) return "";
    char line[400];
    std::snprintf(line, sizeof line,
                  "--search auto: the correction %s lines %d-%d of frames %d-%d more uneven than they were (stripe "
                  "depth %.2f %% after, %.2f %% before); nothing is written: %s",
                  leaves, first, last, start, start + frames - 1, after, before, kAutoSearchAdvice);
    return line;
}

PatternLeft PatternLeftByGains(const std::vector<double>& pattern, const std::int16_t* gains, int columns) {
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
