#include "tools/auto_search/shift_match.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNoMatch = std::numeric_limits<double>::infinity();

int Width(const Profile& p) { return int(p.value.size()); }

Span Whole(const Profile& g, Span span) { return span.to > span.from ? span : Span{0, Width(g)}; }

// Mean squared mismatch of g(x) and f(x − d) over the span's columns valid
// in both, or kNoMatch where they overlap on less than 40 % of the span.
double Mismatch(const Profile& f, const Profile& g, double d, Span span) {
    const int width = span.to - span.from;
    const int k = int(std::floor(d));
    const float a = float(d - k), b = 1 - a;
    const int from = std::max(span.from, k + 1), to = std::min(span.to, Width(f) + k);
    const float* gv = g.value.data();
    const float* gw = g.weight.data();
    const float* fv = f.value.data();
    const float* fw = f.weight.data();
    // Where a is 0 the left neighbour does not count (its weight is taken as 1).
    const float left_counts = a > 0 ? 1.0f : 0.0f;
    float sum = 0, weight = 0;
#pragma omp simd reduction(+ : sum, weight)
    for (int x = from; x < to; ++x) {
        const float left_weight = left_counts * fw[x - k - 1] + (1 - left_counts);
        const float w = gw[x] * fw[x - k] * left_weight;
        const float e = gv[x] - (b * fv[x - k] + a * fv[x - k - 1]);
        sum += w * e * e;
        weight += w;
    }
    return weight >= 0.4f * width ? double(sum) / weight : kNoMatch;
}

// Weighted variance of a profile's values over the span.
double Spread(const Profile& p, Span span) {
    double s = 0, s2 = 0, w = 0;
    for (int x = span.from; x < span.to; ++x) {
        s += p.weight[x] * p.value[x];
        s2 += p.weight[x] * p.value[x] * p.value[x];
        w += p.weight[x];
    }
    if (w <= 0) return 0;
    const double mean = s / w;
    return std::max(0.0, s2 / w - mean * mean);
}

// The profile averaged over groups of 4 columns.
Profile Quarter(const Profile& p) {
    Profile q;
    for (int x = 0; x + 4 <= Width(p); x += 4) {
        float s = 0, w = 0;
        for (int i = x; i < x + 4; ++i) {
            s += p.weight[i] * p.value[i];
            w += p.weight[i];
        }
        q.value.push_back(w > 0 ? s / w : 0);
        q.weight.push_back(w / 4);
    }
    return q;
}

struct IntegerShift {
    int shift;
    double mismatch;  // not finite where no shift matches
};

// The best integer shift in [from, to].
IntegerShift BestInteger(const Profile& f, const Profile& g, Span span, int from, int to) {
    IntegerShift best{from, kNoMatch};
    for (int d = from; d <= to; ++d) {
        const double m = Mismatch(f, g, d, span);
        if (m < best.mismatch) best = {d, m};
    }
    return best;
}

// Narrows the minimum around `d` between pixels: the vertex of the parabola
// through the mismatch at d − step, d, d + step, three times at shrinking
// steps.
double Subpixel(const Profile& f, const Profile& g, Span span, double d) {
    for (double step = 1; step > 0.05; step /= 4) {
        const double left = Mismatch(f, g, d - step, span), mid = Mismatch(f, g, d, span),
                     right = Mismatch(f, g, d + step, span);
        if (!std::isfinite(left) || !std::isfinite(mid) || !std::isfinite(right)) break;
        const double curvature = left - 2 * mid + right;
        if (curvature <= 0) break;
        d += std::clamp(0.5 * step * (left - right) / curvature, -step, step);
    }
    return d;
}

// A shift must explain the change from f to g `min_gain` times as well as
// no shift does (see ShiftEstimate::found).
ShiftEstimate Judge(const Profile& f, const Profile& g, Span span, double d, double min_gain = kMinGainOverStill) {
    ShiftEstimate e;
    const double m = Mismatch(f, g, d, span);
    const double unrelated = Spread(f, span) + Spread(g, span);
    if (!std::isfinite(m) || unrelated <= 0 || !(min_gain * m <= Mismatch(f, g, 0, span))) return e;
    e.found = true;
    e.shift = d;
    e.quality = 1 - m / unrelated;
    return e;
}
}  // namespace

bool ShiftedValue(const Profile& f, int x, double d, float& value) {
    const int k = int(std::floor(d));
    const float a = float(d - k);
    const int i = x - k;
    if (i - 1 < 0 || i >= Width(f) || f.weight[i] <= 0 || f.weight[i - 1] <= 0) return false;
    value = (1 - a) * f.value[i] + a * f.value[i - 1];
    return true;
}

ShiftEstimate FindShift(const Profile& f, const Profile& g, int max_shift, Span span, double min_gain) {
    span = Whole(g, span);
    const Span quarter{span.from / 4, std::max(span.to / 4, span.from / 4 + 1)};
    const IntegerShift coarse = BestInteger(Quarter(f), Quarter(g), quarter, -max_shift / 4, max_shift / 4);
    if (!std::isfinite(coarse.mismatch)) return {};
    const IntegerShift fine = BestInteger(f, g, span, 4 * coarse.shift - 5, 4 * coarse.shift + 5);
    if (!std::isfinite(fine.mismatch)) return {};
    return Judge(f, g, span, Subpixel(f, g, span, fine.shift), min_gain);
}

ShiftEstimate FindShortShift(const Profile& f, const Profile& g, int max_shift, Span span, double min_gain) {
    span = Whole(g, span);
    const IntegerShift fine = BestInteger(f, g, span, -max_shift, max_shift);
    if (!std::isfinite(fine.mismatch)) return {};
    return Judge(f, g, span, Subpixel(f, g, span, fine.shift), min_gain);
}

ShiftEstimate RefineShift(const Profile& f, const Profile& g, double guess, Span span) {
    span = Whole(g, span);
    const int near = int(std::lround(guess));
    const IntegerShift fine = BestInteger(f, g, span, near - 2, near + 2);
    if (!std::isfinite(fine.mismatch)) return {};
    return Judge(f, g, span, Subpixel(f, g, span, fine.shift));
}
