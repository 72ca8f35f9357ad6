#include "tools/auto_search/stripe_pattern.h"

#include "tools/auto_search/robust_statistics.h"

#include <algorithm>
#include <cmath>

namespace {
// Fewer consistent matches than this many bands' width are too few to
// trust: a scene that changes in place leaves a handful of spurious ones.
constexpr double kMinMatchedBands = 12;
// The pattern must cover this share of the columns (the rest is left at 1).
constexpr double kMinCoveredShare = 0.9;
// A half's pattern is compared with the other's where both learnt a column
// from at least this many equations, and only where they share this share
// of the columns.
constexpr double kMinEquations = 2;
constexpr double kMinSharedShare = 0.5;

// Every gain is pulled towards 0 by this share of the equations' mean
// weight on a column: enough to fix the constant and to leave at 0 what
// the shifts cannot tell, far too little to bend what they tell.
constexpr double kPull = 1e-3;
// An equation misfitting by more than this many robust standard deviations
// is left out of the second fit (a still object, a clipped or occluded
// spot); a match whose equations misfit by more than this many times the
// median match's is left out (a tile where part of the scene stands still).
constexpr double kMaxMisfit = 4;
constexpr double kMaxMatchMisfit = 2.5;

// Which equations a fit uses: all, or one half of the evidence: the top or
// bottom half of the bands, the earlier or later half of the frames, the
// pairs of neighbouring frames learnt from or those further apart (where
// the picture moved further, and a turn or zoom that the tiles' shifts do
// not follow misleads them more).
enum class Half { kAll, kTop, kBottom, kEarly, kLate, kNear, kFar };

bool InHalf(const Motion& m, const BandPair& p, Half h) {
    switch (h) {
        case Half::kAll: return true;
        case Half::kTop: return 2 * p.band < m.band_count;
        case Half::kBottom: return 2 * p.band >= m.band_count;
        case Half::kEarly: return 2 * p.j <= m.frames;
        case Half::kLate: return 2 * p.j > m.frames;
        case Half::kNear: return p.j - p.i == 1;
        case Half::kFar: return p.j - p.i > 1;
    }
    return false;
}

// One equation: at column x, s(x) − (1 − a) s(x − k) − a s(x − k − 1) =
// observed, frame i's profile at x − d, d = k + a, taken linearly between
// columns as the shift was found.
struct Equation {
    int x, k;
    double a, observed;
};

// Calls visit(equation) for every column equation of a match, its shift
// rounded to an eighth of a pixel.
template <class Visit>
void ForEachEquation(const Motion& m, const Match& match, Visit visit) {
    const BandPair& pair = m.pairs[std::size_t(match.pair)];
    const Profile& f = m.From(pair);
    const Profile& g = m.To(pair);
    const double d = std::lround(match.shift * 8) / 8.0;
    const int k = int(std::floor(d));
    const double a = d - k;
    const int width = int(g.value.size());
    for (int x = std::max(match.span.from, k + 1); x < std::min(match.span.to, width + k); ++x) {
        float fv;
        if (g.weight[x] > 0 && ShiftedValue(f, x, d, fv)) visit(Equation{x, k, a, double(g.value[x] - fv)});
    }
}

double Model(const std::vector<double>& s, const Equation& e) {
    return s[e.x] - (1 - e.a) * s[e.x - e.k] - e.a * s[e.x - e.k - 1];
}

// The normal equations of the fit, Σ w (row · s − observed)² + λ |s|²: the
// symmetric matrix kept by its diagonals (those the equations reach: one
// per distinct distance between the columns of a row) and the right side.
class Normal {
public:
    explicit Normal(int width) : width_(width), slot_(std::size_t(width), -1), rhs_(std::size_t(width), 0),
                                 count_(std::size_t(width), 0) {}

    void Add(const Equation& e, double weight) {
        // The row's columns and coefficients, the same column merged.
        int at[3];
        double c[3];
        int n = 0;
        const auto put = [&](int x, double v) {
            for (int i = 0; i < n; ++i)
                if (at[i] == x) {
                    c[i] += v;
                    return;
                }
            at[n] = x;
            c[n++] = v;
        };
        put(e.x, 1);
        put(e.x - e.k, -(1 - e.a));
        if (e.a > 0) put(e.x - e.k - 1, -e.a);
        for (int p = 0; p < n; ++p) {
            rhs_[at[p]] += weight * c[p] * e.observed;
            for (int q = p; q < n; ++q) AddEntry(at[p], at[q], weight * c[p] * c[q]);
        }
        count_[e.x] += weight;
        total_ += weight;
    }

    // out = (N + λ) s.
    void Apply(double lambda, const std::vector<double>& s, std::vector<double>& out) const {
        for (int x = 0; x < width_; ++x) out[x] = lambda * s[x];
        for (std::size_t i = 0; i < offsets_.size(); ++i) {
            const int o = offsets_[i];
            const double* band = diagonals_[i].data();
            if (o == 0) {
                for (int x = 0; x < width_; ++x) out[x] += band[x] * s[x];
                continue;
            }
            for (int x = 0; x + o < width_; ++x) {
                out[x] += band[x] * s[x + o];
                out[x + o] += band[x] * s[x];
            }
        }
    }

    const std::vector<double>& Rhs() const { return rhs_; }
    double Diagonal(std::size_t x) const { return slot_[0] < 0 ? 0 : diagonals_[std::size_t(slot_[0])][x]; }
    const std::vector<double>& Count() const { return count_; }
    double Total() const { return total_; }
    int Width() const { return width_; }

private:
    void AddEntry(int i, int j, double v) {
        if (i > j) std::swap(i, j);
        const int o = j - i;
        if (slot_[o] < 0) {
            slot_[o] = int(offsets_.size());
            offsets_.push_back(o);
            diagonals_.emplace_back(std::size_t(width_), 0.0);
        }
        diagonals_[std::size_t(slot_[o])][i] += v;
    }

    int width_;
    std::vector<int> slot_;  // [offset]: its diagonal, −1 where none yet
    std::vector<int> offsets_;
    std::vector<std::vector<double>> diagonals_;  // [i][x]: N[x][x + offsets_[i]]
    std::vector<double> rhs_, count_;
    double total_ = 0;
};

// The normal equations of the matches' equations in half `h`. With
// `previous`, an equation that misses it by more than `limit` is left out
// (a still object, a clipped or occluded spot).
Normal BuildNormal(const Motion& m, const std::vector<Match>& matches, Half h, const std::vector<double>* previous,
                   double limit) {
    Normal n(m.width);
    for (const Match& match : matches) {
        if (!InHalf(m, m.pairs[std::size_t(match.pair)], h)) continue;
        ForEachEquation(m, match, [&](const Equation& e) {
            if (previous && std::fabs(e.observed - Model(*previous, e)) > limit) return;
            n.Add(e, match.weight);
        });
    }
    return n;
}

// The least-squares log gains of the normal equations, with a light pull
// of every gain towards 0 (fixes the constant, and leaves at 0 whatever the
// shifts cannot tell), by conjugate gradients preconditioned by the
// diagonal (a column's equations weigh as many as it has), from `start` (a
// solution near by, where there is one); mean 0.
std::vector<double> Solve(const Normal& n, const std::vector<double>* start = nullptr) {
    const std::size_t width = std::size_t(n.Width());
    const std::vector<double>& rhs = n.Rhs();
    std::vector<double> s(width, 0), r = rhs, q(width), z(width);
    const double lambda = kPull * std::max(n.Total(), 1.0) / double(width);
    std::vector<double> inverse(width);
    for (std::size_t x = 0; x < width; ++x) inverse[x] = 1 / (n.Diagonal(x) + lambda);
    double bb = 0;
    for (std::size_t x = 0; x < width; ++x) bb += rhs[x] * rhs[x] * inverse[x];
    if (start) {
        s = *start;
        n.Apply(lambda, s, q);
        for (std::size_t x = 0; x < width; ++x) r[x] = rhs[x] - q[x];
    }
    for (std::size_t x = 0; x < width; ++x) z[x] = r[x] * inverse[x];
    std::vector<double> p = z;
    double rz = 0;
    for (std::size_t x = 0; x < width; ++x) rz += r[x] * z[x];
    // Until the residual is a hundred-thousandth of the right side: far
    // below what the equations' noise lets the gains mean.
    constexpr int kMaxIterations = 300;
    for (int it = 0; it < kMaxIterations && rz > 1e-10 * bb; ++it) {
        n.Apply(lambda, p, q);
        double pq = 0;
        for (std::size_t x = 0; x < width; ++x) pq += p[x] * q[x];
        if (pq <= 0) break;
        const double alpha = rz / pq;
        double next = 0;
        for (std::size_t x = 0; x < width; ++x) {
            s[x] += alpha * p[x];
            r[x] -= alpha * q[x];
            z[x] = r[x] * inverse[x];
            next += r[x] * z[x];
        }
        for (std::size_t x = 0; x < width; ++x) p[x] = z[x] + next / rz * p[x];
        rz = next;
    }
    double mean = 0;
    for (double v : s) mean += v;
    mean /= double(width);
    for (double& v : s) v -= mean;
    return s;
}

// The typical misfit of one column equation: the median of
// |observed − model| over a sample of the equations in half `h`.
double TypicalMisfit(const Motion& m, const std::vector<Match>& matches, Half h, const std::vector<double>& s) {
    std::vector<double> misfits;
    for (const Match& match : matches)
        if (InHalf(m, m.pairs[std::size_t(match.pair)], h))
            ForEachEquation(m, match, [&](const Equation& e) {
                if (e.x % 4 == 0) misfits.push_back(std::fabs(e.observed - Model(s, e)));
            });
    return MedianOf(misfits);
}

// A fit of the matches' equations: the log gains, the misfit beyond which
// an equation was left out, and how many equations each column kept.
struct Fit {
    std::vector<double> log_gain;
    double limit = 0;
    std::vector<double> count;
};

// A fit, then again without the equations beyond kMaxMisfit robust
// standard deviations of the typical misfit.
Fit FitRobustly(const Motion& m, const std::vector<Match>& matches, Half h) {
    const std::vector<double> first = Solve(BuildNormal(m, matches, h, nullptr, 0));
    Fit fit;
    fit.limit = kMaxMisfit * kMadToSigma * TypicalMisfit(m, matches, h, first) + 1e-6;
    const Normal n = BuildNormal(m, matches, h, &first, fit.limit);
    fit.count = n.Count();
    fit.log_gain = Solve(n, &first);
    return fit;
}

// One half's fit, leaving out what the whole's fit left out.
Fit FitHalf(const Motion& m, const std::vector<Match>& matches, Half h, const Fit& whole) {
    Fit fit;
    const Normal n = BuildNormal(m, matches, h, &whole.log_gain, whole.limit);
    fit.count = n.Count();
    fit.log_gain = Solve(n, &whole.log_gain);
    return fit;
}

// The matches again, their shifts refined on the profiles freed of a
// pattern (which no longer pull towards no shift, and keep the still parts
// of the scene); those no longer usable dropped.
std::vector<Match> RefineMatches(const Motion& m, const std::vector<Match>& matches,
                                 const std::vector<double>& log_gain) {
    std::vector<Match> out;
    for (const Match& match : matches) {
        const BandPair& pair = m.pairs[std::size_t(match.pair)];
        Profile f = m.From(pair), g = m.To(pair);
        for (std::size_t x = 0; x < log_gain.size(); ++x) {
            f.value[x] -= float(log_gain[x]);
            g.value[x] -= float(log_gain[x]);
        }
        const ShiftEstimate e = RefineShift(f, g, match.shift, match.span);
        if (!UsableShift(e, m.max_shift)) continue;
        out.push_back(match);
        out.back().shift = e.shift;
    }
    return out;
}

// The matches whose equations agree with the pattern `s` about as well as
// most do: a tile where part of the scene stands still (a fence, burnt-in
// text) or does not move as a whole misfits throughout and is left out.
std::vector<Match> ConsistentMatches(const Motion& m, const std::vector<Match>& matches, const std::vector<double>& s) {
    std::vector<double> rms;
    for (const Match& match : matches) {
        double squares = 0, count = 0;
        ForEachEquation(m, match, [&](const Equation& e) {
            const double misfit = e.observed - Model(s, e);
            squares += misfit * misfit;
            count += 1;
        });
        rms.push_back(count > 0 ? std::sqrt(squares / count) : 1e300);
    }
    if (rms.empty()) return {};
    std::vector<double> sorted = rms;
    // Beyond kMaxMatchMisfit times the median misfit a match is left out;
    // below, it weighs the less the more it misfits (a tile where a still
    // part pulls the shift a little).
    const double median = MedianOf(sorted);
    std::vector<Match> kept;
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (rms[i] <= kMaxMatchMisfit * median) {
            kept.push_back(matches[i]);
            kept.back().weight = std::min(1.0, median * median / (rms[i] * rms[i]));
        }
    return kept;
}

// How many bands' width the matches cover.
double MatchedBands(const Motion& m, const std::vector<Match>& matches) {
    double columns = 0;
    for (const Match& match : matches) columns += match.span.to - match.span.from;
    return columns / std::max(m.width, 1);
}

double CoveredShare(const std::vector<double>& count) {
    std::size_t covered = 0;
    for (double c : count) covered += c > 0;
    return count.empty() ? 0 : double(covered) / double(count.size());
}

// Half the rms difference of the patterns learnt from two halves, over the
// columns both learnt; negative where they share too few columns.
double HalvesDisagree(const Motion& m, const std::vector<Match>& matches, const Fit& whole, Half one, Half other) {
    const Fit a = FitHalf(m, matches, one, whole), b = FitHalf(m, matches, other, whole);
    std::vector<double> da, db;
    for (std::size_t x = 0; x < a.log_gain.size(); ++x)
        if (a.count[x] >= kMinEquations && b.count[x] >= kMinEquations) {
            da.push_back(a.log_gain[x]);
            db.push_back(b.log_gain[x]);
        }
    if (double(da.size()) < kMinSharedShare * double(a.log_gain.size())) return -1;
    // Each half's constant is its own: compare them at a common mean.
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < da.size(); ++i) ma += da[i], mb += db[i];
    ma /= double(da.size());
    mb /= double(db.size());
    for (std::size_t i = 0; i < da.size(); ++i) da[i] -= ma, db[i] -= mb;
    return RmsPercent(da, &db) / 2;
}
}  // namespace

double RmsPercent(const std::vector<double>& a, const std::vector<double>* b) {
    if (a.empty()) return 0;
    double s = 0;
    for (std::size_t x = 0; x < a.size(); ++x) {
        const double v = b ? a[x] - (*b)[x] : a[x];
        s += v * v;
    }
    return 100 * std::sqrt(s / double(a.size()));
}

StripePattern LearnStripePattern(const Motion& m) {
    StripePattern pattern;
    if (m.matches.size() < 2) return pattern;
    // A first pattern; the shifts refined on the profiles freed of it, and
    // the matches that misfit it left out.
    const std::vector<double> first = Solve(BuildNormal(m, m.matches, Half::kAll, nullptr, 0));
    const std::vector<Match> refined = RefineMatches(m, m.matches, first);
    if (refined.size() < 2) return pattern;
    const std::vector<Match> consistent = ConsistentMatches(m, refined, first);
    if (consistent.size() < 2) return pattern;
    // Once more, the shifts found on the profiles freed of a pattern learnt
    // without the misfitting matches.
    const std::vector<Match> matches = RefineMatches(m, consistent, FitRobustly(m, consistent, Half::kAll).log_gain);
    if (MatchedBands(m, matches) < kMinMatchedBands) return pattern;
    const Fit whole = FitRobustly(m, matches, Half::kAll);
    if (CoveredShare(whole.count) < kMinCoveredShare) return pattern;
    pattern.found = true;
    pattern.log_gain = whole.log_gain;
    // ln gains of a few percent: their rms is the gain's relative rms.
    pattern.depth_percent = RmsPercent(pattern.log_gain);
    const double by_lines = HalvesDisagree(m, matches, whole, Half::kTop, Half::kBottom);
    const double by_frames = HalvesDisagree(m, matches, whole, Half::kEarly, Half::kLate);
    const double by_distance = HalvesDisagree(m, matches, whole, Half::kNear, Half::kFar);
    // Where no split shares enough columns, nothing vouches for the
    // pattern: its uncertainty is taken as its whole depth.
    const double worst = std::max({by_lines, by_frames, by_distance});
    pattern.uncertainty_percent = worst < 0 ? pattern.depth_percent : worst;
    return pattern;
}
