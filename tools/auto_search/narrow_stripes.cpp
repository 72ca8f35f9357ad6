#include "tools/auto_search/narrow_stripes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/auto_search/frame_motion.h"
#include "tools/auto_search/robust_statistics.h"
#include "tools/auto_search/stripe_pattern.h"

namespace {
// The neighbours: a triangle of weights 9 − |d| for |d| = 1..8 (two box
// sums of 9 columns), the column itself left out.
constexpr int kBox = 4;  // a box sum's reach each side
constexpr double kCentreWeight = kBox + 1;
constexpr double kTriangleWeight = (2 * kBox + 1) * (2 * kBox + 1);
// A cell is compared where at least half its neighbours' weight is usable.
constexpr double kMinNeighbourShare = 0.5;
// Rounds of the estimate, each on the cells freed of the stripes so far.
constexpr int kRounds = 3;
// Cells looked at per column, at most (spread over the frames and rows;
// fewer in a wide frame, so that the work stays within kMaxCellWork cells
// in all), and at least, for a column to be told.
constexpr int kMaxCells = 1024;
constexpr std::size_t kMaxCellWork = std::size_t(1) << 19;
constexpr int kMinCells = 64;
// A cell's weight is 1 ÷ (its neighbours' variance + this²): texture says
// less about a stripe than an even area, and an even area no more than its
// noise and the stripes themselves let it (2 % in log units).
constexpr double kEvenFloor = 0.02;
// Tukey's biweight: a cell further than this many robust deviations from
// the column's typical difference does not count (an edge, an object).
constexpr double kTukey = 4.685;
constexpr int kTukeySteps = 3;
// A column further than this from its neighbours (ln, about 20 %) is no
// stripe: a border, a dead column, an edge the whole height. It is not
// told, and not a neighbour of others.
constexpr double kMaxStripe = 0.2;
// A column whose halves disagree by more than this many robust standard
// deviations of their disagreement is left as it is.
constexpr double kMaxDisagreement = 4;
// The narrow part: what differs from the mean of the columns within 16.
constexpr int kNarrowReach = 16;

// The row cells of one half of the frame that are looked at, as logs:
// value[c * width + x], usable[c * width + x] 1 or 0.
struct Cells {
    std::size_t count = 0;
    std::vector<float> value, usable;
};

// The cells of the top (or bottom) half of the frames' rows, spread evenly
// over the frames and rows.
Cells ChooseCells(const std::vector<const ReducedFrame*>& frames, int width, bool top) {
    Cells cells;
    const std::size_t w = std::size_t(width);
    const std::size_t rows_per_frame = frames.empty() ? 0 : frames[0]->rows.size() / w;
    const std::size_t half = rows_per_frame / 2, first = top ? 0 : half;
    const std::size_t all = half * frames.size();
    const std::size_t wanted = std::min<std::size_t>(kMaxCells, kMaxCellWork / w) / 2;
    const std::size_t step = std::max<std::size_t>(1, (all + wanted - 1) / std::max<std::size_t>(wanted, 1));
    for (std::size_t i = 0; i < all; i += step) {
        // Frame by frame, each frame's rows in turn: the step walks rows and
        // frames alike.
        const std::uint16_t* row = frames[i % frames.size()]->rows.data() + (first + i / frames.size()) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const RowLog cell = LogOfRow(row[x]);
            cells.value.push_back(cell.value);
            cells.usable.push_back(cell.usable ? 1.0f : 0.0f);
        }
        ++cells.count;
    }
    return cells;
}

// Sums of v over x − kBox .. x + kBox, cut at the ends (a running sum kept
// in double, so that its rounding does not build up over a wide line).
void BoxSums(const float* v, std::size_t n, float* out) {
    double s = 0;
    for (std::size_t x = 0; x < std::min<std::size_t>(kBox, n); ++x) s += v[x];
    for (std::size_t x = 0; x < n; ++x) {
        if (x + kBox < n) s += v[x + kBox];
        if (x >= std::size_t(kBox) + 1) s -= v[x - kBox - 1];
        out[x] = float(s);
    }
}

void TriangleSums(const float* v, std::size_t n, float* box, float* out) {
    BoxSums(v, n, box);
    BoxSums(box, n, out);
}

// Each cell's difference from its neighbours, and its weight, per column:
// diff[x * cells + c], weight likewise (0 where not compared).
struct Differences {
    std::size_t cells = 0;
    std::vector<float> diff, weight;
};

void CompareWithNeighbours(const Cells& cells, int width, const std::vector<double>& found,
                           const std::vector<bool>& column_ok, Differences& d) {
    const std::size_t n = cells.count, w = std::size_t(width);
    d.cells = n;
    d.diff.assign(n * w, 0);
    d.weight.assign(n * w, 0);
    std::vector<float> level(w), square(w), usable(w), box(w), t_level(w), t_square(w), t_usable(w);
    std::vector<float> shift(w), ok(w);
    for (std::size_t x = 0; x < w; ++x) {
        shift[x] = float(found[x]);
        ok[x] = column_ok[x] ? 1.0f : 0.0f;
    }
    for (std::size_t c = 0; c < n; ++c) {
        const float* value = cells.value.data() + c * w;
        const float* use = cells.usable.data() + c * w;
        for (std::size_t x = 0; x < w; ++x) {
            usable[x] = use[x] * ok[x];
            level[x] = usable[x] * (value[x] - shift[x]);
            square[x] = level[x] * level[x];
        }
        TriangleSums(level.data(), w, box.data(), t_level.data());
        TriangleSums(square.data(), w, box.data(), t_square.data());
        TriangleSums(usable.data(), w, box.data(), t_usable.data());
        for (std::size_t x = 0; x < w; ++x) {
            if (usable[x] == 0) continue;
            const float weight = t_usable[x] - float(kCentreWeight);
            if (weight < float(kMinNeighbourShare * (kTriangleWeight - kCentreWeight))) continue;
            const float mean = (t_level[x] - float(kCentreWeight) * level[x]) / weight;
            const float variance =
                std::max(0.0f, (t_square[x] - float(kCentreWeight) * square[x]) / weight - mean * mean);
            d.diff[x * n + c] = level[x] - mean;
            d.weight[x * n + c] = 1 / (variance + float(kEvenFloor * kEvenFloor));
        }
    }
}

// The robust typical value of a column's differences: from the median,
// Tukey's biweight with the median absolute deviation as the scale; none
// where too few cells were compared. `values` is scratch.
std::optional<double> TypicalDifference(const float* diff, const float* weight, std::size_t cells,
                                        std::vector<float>& values) {
    values.clear();
    for (std::size_t c = 0; c < cells; ++c)
        if (weight[c] > 0) values.push_back(diff[c]);
    if (values.size() < std::size_t(kMinCells)) return std::nullopt;
    double mu = MedianOf(values);
    for (float& v : values) v = std::fabs(v - float(mu));
    // The robust deviation, and no less than a hundredth of a percent
    // (cells that all agree).
    const double scale = kMadToSigma * MedianOf(values) + 1e-4;
    for (int step = 0; step < kTukeySteps; ++step) {
        double sum = 0, total = 0;
        for (std::size_t c = 0; c < cells; ++c) {
            if (weight[c] <= 0) continue;
            const double r = diff[c] - mu, u = r / (kTukey * scale);
            if (std::fabs(u) >= 1) continue;
            const double wt = weight[c] * (1 - u * u) * (1 - u * u);
            sum += wt * r;
            total += wt;
        }
        if (total <= 0) return std::nullopt;
        mu += sum / total;
    }
    return mu;
}

// The log pattern of the cells over kRounds rounds, and which columns
// could be told (the others are 0).
struct Learnt {
    std::vector<double> log_gain;
    std::vector<bool> told;
};

Learnt LearnFrom(const Cells& cells, int width) {
    const std::size_t w = std::size_t(width);
    Learnt l{std::vector<double>(w, 0), std::vector<bool>(w, true)};
    Differences d;
    std::vector<float> scratch;
    for (int round = 0; round < kRounds; ++round) {
        CompareWithNeighbours(cells, width, l.log_gain, l.told, d);
        for (std::size_t x = 0; x < w; ++x) {
            if (!l.told[x]) continue;
            const std::optional<double> typical =
                TypicalDifference(&d.diff[x * d.cells], &d.weight[x * d.cells], d.cells, scratch);
            if (typical) l.log_gain[x] += *typical;
            if (!typical || std::fabs(l.log_gain[x]) > kMaxStripe) {
                l.told[x] = false;
                l.log_gain[x] = 0;
            }
        }
    }
    return l;
}
}  // namespace

std::vector<double> NarrowPart(const std::vector<double>& log_gain) {
    const int n = int(log_gain.size());
    std::vector<double> prefix(std::size_t(n) + 1, 0);
    std::vector<double> out(log_gain.size());
    for (int x = 0; x < n; ++x) prefix[x + 1] = prefix[x] + log_gain[x];
    for (int x = 0; x < n; ++x) {
        const int from = std::max(0, x - kNarrowReach), to = std::min(n, x + kNarrowReach + 1);
        out[x] = log_gain[x] - (prefix[to] - prefix[from]) / (to - from);
    }
    return out;
}

NarrowStripes LearnNarrowStripes(const std::vector<const ReducedFrame*>& frames, int width) {
    NarrowStripes n;
    if (frames.empty() || frames[0]->rows.empty() || width < 2 * kNarrowReach + 1) return n;
    // Each half learnt on its own; the whole is their mean.
    const Learnt learnt_top = LearnFrom(ChooseCells(frames, width, true), width);
    const Learnt learnt_bottom = LearnFrom(ChooseCells(frames, width, false), width);
    const std::vector<bool>& told_top = learnt_top.told;
    const std::vector<bool>& told_bottom = learnt_bottom.told;
    const std::vector<double> top = NarrowPart(learnt_top.log_gain), bottom = NarrowPart(learnt_bottom.log_gain);
    n.log_gain.assign(top.size(), 0);
    std::vector<double> a, b;
    for (std::size_t x = 0; x < top.size(); ++x)
        if (told_top[x] && told_bottom[x]) {
            n.log_gain[x] = 0.5 * (top[x] + bottom[x]);
            a.push_back(top[x]);
            b.push_back(bottom[x]);
        }
    if (a.size() * 2 < top.size()) return n;
    n.found = true;
    n.uncertainty_percent = RmsPercent(a, &b) / 2;
    // A column whose halves disagree far more than most do sees something
    // of the scene that is not the same over the height (an edge the height
    // of one half): it is left as it is.
    std::vector<double> disagreement;
    for (std::size_t i = 0; i < a.size(); ++i) disagreement.push_back(std::fabs(a[i] - b[i]));
    const double limit = kMaxDisagreement * kMadToSigma * MedianOf(disagreement);
    for (std::size_t x = 0; x < top.size(); ++x)
        if (std::fabs(top[x] - bottom[x]) > limit) n.log_gain[x] = 0;
    n.depth_percent = RmsPercent(n.log_gain);
    return n;
}
