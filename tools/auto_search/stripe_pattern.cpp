#include "tools/auto_search/stripe_pattern.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
using Frames = std::vector<std::vector<Profile>>;  // [frame][band]

// One usable match: band `band` of frame j is that of frame i shifted by d.
struct Match {
    int i, j, band;
    double shift;
    double weight = 1;  // of each of its equations in the fit
};

// Matches whose quality is below this, or that move less than half a pixel
// (they tell nothing about the stripes) are not used.
constexpr double kMinQuality = 0.5;
constexpr double kMinShift = 0.5;
constexpr int kPairDistances[] = {1, 2, 4};
// Fewer consistent matches than this are too few to trust: a scene that
// moves up or down, or changes in place, leaves a handful of spurious ones.
constexpr int kMinMatches = 12;

bool Usable(const ShiftEstimate& e, int max_shift) {
    return e.found && e.quality >= kMinQuality && std::fabs(e.shift) >= kMinShift &&
           std::fabs(e.shift) <= max_shift - 2;
}

// Each band's profiles less their mean over the frames: what stays put (the
// stripes, and a still part of the scene) drops out, so that it does not
// pull the match towards no shift.
Frames LessTemporalMean(const Frames& frames) {
    Frames out = frames;
    for (std::size_t b = 0; b < frames[0].size(); ++b) {
        const std::size_t width = frames[0][b].value.size();
        for (std::size_t x = 0; x < width; ++x) {
            double s = 0, w = 0;
            for (const auto& f : frames) {
                s += f[b].weight[x] * f[b].value[x];
                w += f[b].weight[x];
            }
            const float mean = w > 0 ? float(s / w) : 0;
            for (auto& f : out) f[b].value[x] -= mean;
        }
    }
    return out;
}

// The profiles divided by a pattern (less its log).
Frames LessPattern(const Frames& frames, const std::vector<double>& log_gain) {
    Frames out = frames;
    for (auto& f : out)
        for (Profile& p : f)
            for (std::size_t x = 0; x < p.value.size(); ++x) p.value[x] -= float(log_gain[x]);
    return out;
}

// The equations of one shift (rounded to an eighth of a pixel), summed over
// every match with that shift: at column x, count[x] equations say
// s(x) − (1 − a) s(x − k) − a s(x − k − 1) = sum[x] ÷ count[x], d = k + a.
struct ShiftClass {
    int k = 0;
    double a = 0;
    std::vector<double> count, sum;
};

// Calls visit(x, observed, k, a) for every column equation of a match, its
// shift rounded to an eighth of a pixel (d = k + a).
template <class Visit>
void ForEachEquation(const Frames& frames, const Match& match, Visit visit) {
    const double d = std::lround(match.shift * 8) / 8.0;
    const int k = int(std::floor(d));
    const double a = d - k;
    const Profile& f = frames[match.i][match.band];
    const Profile& g = frames[match.j][match.band];
    const int width = int(g.value.size());
    for (int x = std::max(0, k + 1); x < std::min(width, width + k); ++x) {
        float fv;
        if (g.weight[x] > 0 && ShiftedValue(f, x, d, fv)) visit(x, double(g.value[x] - fv), k, a);
    }
}

double Model(const std::vector<double>& s, int x, int k, double a) {
    return s[x] - (1 - a) * s[x - k] - a * s[x - k - 1];
}

// Sums the equations of `matches` (those with `parity` when it is 0 or 1)
// into classes. With `previous`, a column whose equation misses it by more
// than `limit` is left out (a still object, a clipped or occluded spot).
std::vector<ShiftClass> BuildClasses(const Frames& frames, const std::vector<Match>& matches, int parity,
                                     const std::vector<double>* previous, double limit) {
    std::map<long, ShiftClass> classes;
    const std::size_t width = frames[0][0].value.size();
    for (std::size_t m = 0; m < matches.size(); ++m) {
        if (parity >= 0 && int(m % 2) != parity) continue;
        ShiftClass& c = classes[std::lround(matches[m].shift * 8)];
        ForEachEquation(frames, matches[m], [&](int x, double observed, int k, double a) {
            if (c.count.empty()) {
                c.k = k;
                c.a = a;
                c.count.assign(width, 0);
                c.sum.assign(width, 0);
            }
            if (previous && std::fabs(observed - Model(*previous, x, k, a)) > limit) return;
            c.count[x] += matches[m].weight;
            c.sum[x] += matches[m].weight * observed;
        });
    }
    std::vector<ShiftClass> out;
    for (auto& [key, c] : classes)
        if (!c.count.empty()) out.push_back(std::move(c));
    return out;
}

// out = (Σ over classes of Dᵀ diag(count) D + λ) s, D the difference operator.
void ApplyNormal(const std::vector<ShiftClass>& classes, double lambda, const std::vector<double>& s,
                 std::vector<double>& out) {
    for (std::size_t x = 0; x < s.size(); ++x) out[x] = lambda * s[x];
    for (const ShiftClass& c : classes) {
        const double b = 1 - c.a;
        for (int x = 0; x < int(s.size()); ++x) {
            if (c.count[x] <= 0) continue;
            const double t = c.count[x] * Model(s, x, c.k, c.a);
            out[x] += t;
            out[x - c.k] -= b * t;
            out[x - c.k - 1] -= c.a * t;
        }
    }
}

// The least-squares log gains of the classes' equations, with a light pull
// of every gain towards 0 (fixes the constant, and leaves at 0 whatever the
// shifts cannot tell), by conjugate gradients; mean 0.
std::vector<double> Solve(const std::vector<ShiftClass>& classes, std::size_t width) {
    std::vector<double> rhs(width, 0), s(width, 0);
    double total = 0;
    for (const ShiftClass& c : classes) {
        const double b = 1 - c.a;
        for (int x = 0; x < int(width); ++x) {
            if (c.count[x] <= 0) continue;
            total += c.count[x];
            rhs[x] += c.sum[x];
            rhs[x - c.k] -= b * c.sum[x];
            rhs[x - c.k - 1] -= c.a * c.sum[x];
        }
    }
    const double lambda = 1e-3 * std::max(total, 1.0) / double(width);
    std::vector<double> r = rhs, p = rhs, q(width);
    double rr = 0, bb = 0;
    for (double v : rhs) bb += v * v;
    rr = bb;
    for (int it = 0; it < 300 && rr > 1e-12 * bb; ++it) {
        ApplyNormal(classes, lambda, p, q);
        double pq = 0;
        for (std::size_t x = 0; x < width; ++x) pq += p[x] * q[x];
        if (pq <= 0) break;
        const double alpha = rr / pq;
        double next = 0;
        for (std::size_t x = 0; x < width; ++x) {
            s[x] += alpha * p[x];
            r[x] -= alpha * q[x];
            next += r[x] * r[x];
        }
        for (std::size_t x = 0; x < width; ++x) p[x] = r[x] + next / rr * p[x];
        rr = next;
    }
    double mean = 0;
    for (double v : s) mean += v;
    mean /= double(width);
    for (double& v : s) v -= mean;
    return s;
}

// The typical misfit of one column equation: the median of
// |observed − model| over the equations of `matches`.
double TypicalMisfit(const Frames& frames, const std::vector<Match>& matches, int parity,
                     const std::vector<double>& s) {
    std::vector<double> misfits;
    for (std::size_t m = 0; m < matches.size(); ++m)
        if (parity < 0 || int(m % 2) == parity)
            ForEachEquation(frames, matches[m], [&](int x, double observed, int k, double a) {
                if (x % 4 == 0) misfits.push_back(std::fabs(observed - Model(s, x, k, a)));  // a sample is enough
            });
    if (misfits.empty()) return 0;
    std::nth_element(misfits.begin(), misfits.begin() + misfits.size() / 2, misfits.end());
    return misfits[misfits.size() / 2];
}

// Finds the usable matches between frames a few apart, in every band.
std::vector<Match> MatchFrames(const Frames& frames, int max_shift) {
    const Frames moving = LessTemporalMean(frames);
    std::vector<Match> matches;
    for (int distance : kPairDistances)
        for (int i = 0; i + distance < int(frames.size()); ++i)
            for (int b = 0; b < int(frames[i].size()); ++b) {
                const ShiftEstimate e = FindShift(moving[i][b], moving[i + distance][b], max_shift);
                if (Usable(e, max_shift)) matches.push_back({i, i + distance, b, e.shift});
            }
    return matches;
}

// The matches again, on the profiles freed of the first pattern (which no
// longer pull towards no shift, and keep the still parts of the scene).
std::vector<Match> RefineMatches(const Frames& frames, const std::vector<Match>& first,
                                 const std::vector<double>& log_gain, int max_shift) {
    const Frames clean = LessPattern(frames, log_gain);
    std::vector<Match> matches;
    for (const Match& m : first) {
        const ShiftEstimate e = RefineShift(clean[m.i][m.band], clean[m.j][m.band], m.shift);
        if (Usable(e, max_shift)) matches.push_back({m.i, m.j, m.band, e.shift, m.weight});
    }
    return matches;
}

double CoveredShare(const std::vector<ShiftClass>& classes, std::size_t width) {
    std::size_t covered = 0;
    for (std::size_t x = 0; x < width; ++x) {
        bool any = false;
        for (const ShiftClass& c : classes) any = any || c.count[x] > 0;
        covered += any;
    }
    return double(covered) / double(width);
}

double RmsPercent(const std::vector<double>& a, const std::vector<double>* b) {
    double s = 0;
    for (std::size_t x = 0; x < a.size(); ++x) {
        const double v = b ? a[x] - (*b)[x] : a[x];
        s += v * v;
    }
    return 100 * std::sqrt(s / double(a.size()));
}

// The matches whose equations agree with the pattern `s` about as well as
// most do: a band where part of the scene stands still (a fence, burnt-in
// text) or does not move as a whole misfits throughout and is left out.
std::vector<Match> ConsistentMatches(const Frames& frames, const std::vector<Match>& matches,
                                     const std::vector<double>& s) {
    std::vector<double> rms;
    for (const Match& m : matches) {
        double squares = 0, count = 0;
        ForEachEquation(frames, m, [&](int x, double observed, int k, double a) {
            const double e = observed - Model(s, x, k, a);
            squares += e * e;
            count += 1;
        });
        rms.push_back(count > 0 ? std::sqrt(squares / count) : 1e300);
    }
    std::vector<double> sorted = rms;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    // Beyond 2.5 times the median misfit a match is left out; below, it
    // weighs the less the more it misfits (a band where a still part pulls
    // the shift a little).
    const double median = sorted[sorted.size() / 2];
    std::vector<Match> kept;
    for (std::size_t m = 0; m < matches.size(); ++m)
        if (rms[m] <= 2.5 * median) {
            kept.push_back(matches[m]);
            kept.back().weight = std::min(1.0, median * median / (rms[m] * rms[m]));
        }
    return kept;
}

std::vector<double> FitRobustly(const Frames& frames, const std::vector<Match>& matches, int parity,
                                std::size_t width) {
    const std::vector<double> first = Solve(BuildClasses(frames, matches, parity, nullptr, 0), width);
    // Beyond 4 standard deviations of a gaussian misfit (1.4826 × median).
    const double limit = 4 * 1.4826 * TypicalMisfit(frames, matches, parity, first) + 1e-6;
    return Solve(BuildClasses(frames, matches, parity, &first, limit), width);
}
}  // namespace

StripePattern LearnStripePattern(const Frames& frames, int max_shift) {
    StripePattern pattern;
    if (frames.size() < 2 || frames[0].empty()) return pattern;
    const std::size_t width = frames[0][0].value.size();
    const std::vector<Match> coarse = MatchFrames(frames, max_shift);
    if (coarse.size() < 2) return pattern;
    const std::vector<double> first = Solve(BuildClasses(frames, coarse, -1, nullptr, 0), width);
    const std::vector<Match> refined = RefineMatches(frames, coarse, first, max_shift);
    if (refined.size() < 2) return pattern;
    const std::vector<Match> consistent =
        ConsistentMatches(frames, refined, Solve(BuildClasses(frames, refined, -1, nullptr, 0), width));
    if (consistent.size() < 2) return pattern;
    // Once more, the shifts found on the profiles freed of a pattern learnt
    // without the misfitting matches.
    const std::vector<Match> matches =
        RefineMatches(frames, consistent, FitRobustly(frames, consistent, -1, width), max_shift);
    if (int(matches.size()) < kMinMatches || CoveredShare(BuildClasses(frames, matches, -1, nullptr, 0), width) < 0.9)
        return pattern;
    pattern.found = true;
    pattern.matches = int(matches.size());
    pattern.log_gain = FitRobustly(frames, matches, -1, width);
    // ln gains of a few percent: their rms is the gain's relative rms.
    pattern.depth_percent = RmsPercent(pattern.log_gain, nullptr);
    const std::vector<double> even = FitRobustly(frames, matches, 0, width);
    const std::vector<double> odd = FitRobustly(frames, matches, 1, width);
    pattern.uncertainty_percent = RmsPercent(even, &odd) / 2;
    return pattern;
}
