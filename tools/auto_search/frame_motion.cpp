#include "tools/auto_search/frame_motion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tools/auto_search/range_score.h"

namespace {
// Bands of lines followed, at most, and tiles across the width, at most,
// each at least kMinTileWidth columns wide.
constexpr int kBands = 8;
constexpr int kMaxTiles = 4;
constexpr int kMinTileWidth = 160;
// A tile's picture is followed sideways by up to a quarter of the width
// (pans of 40 pixels a frame and more), within 8 to 160 columns.
constexpr int kMaxShiftShare = 4;
constexpr int kLeastMaxShift = 8;
constexpr int kMostMaxShift = 160;
// Pairs of frames learnt from: each frame with the next, the second next
// and the fourth next among them.
constexpr int kPairDistances[] = {1, 2, 4};
// A shift is used where it explains its change well (see
// ShiftEstimate::quality) and, sideways, moves by at least half a pixel:
// less tells nothing about the stripes.
constexpr double kMinQuality = 0.5;
constexpr double kMinShift = 0.5;
// A band's picture followed up or down by at most this share of the
// frame's rows. A band's vertical shift is taken where it explains the
// change of its rows at least kMinRowGain times better than none: a
// shift found in the noise of a band that did not move would misplace
// every line of it. A tile's, for a turn, at kMinTileRowGain: the turn's
// slope is fitted over many tiles and must stand out of their scatter.
constexpr int kMaxRowShiftShare = 6;
constexpr double kMinRowGain = 3;
constexpr double kMinTileRowGain = 1.25;
// A column of a band profile counts where at least this share of the
// band's rows could be used there.
constexpr double kMinUsableRows = 0.75;
// A row cell's mean level: at least 8-bit 16, below 8-bit 240 (a white
// sample that the stripes lift by a few percent would clip).
constexpr unsigned kLowestRowSum = kRowLines * 2 * unsigned(kDarkLevel);
constexpr unsigned kHighestRowSum = kRowLines * (240u << ShiftUp(8));

// The tiles across the width.
std::vector<Span> Tiles(int width) {
    const int tiles = std::clamp(width / kMinTileWidth, 1, kMaxTiles);
    std::vector<Span> spans;
    for (int t = 0; t < tiles; ++t) spans.push_back({width * t / tiles, width * (t + 1) / tiles});
    return spans;
}

// The frames' rows, their bands of lines, and the tiles across the width.
struct RowGeometry {
    int width = 0, rows = 0, bands = 0;
    std::vector<Span> tiles;
    int First(int band) const { return rows * band / bands; }
    int End(int band) const { return rows * (band + 1) / bands; }
};

// The log row cells of one frame, read through the table of LogOfRow.
struct LogRows {
    const std::uint16_t* sums;
    int width;
    RowLog At(int row, int x) const { return LogOfRow(sums[std::size_t(row) * width + x]); }
};

Profile EmptyProfile(int width) {
    Profile p;
    p.value.assign(std::size_t(width), 0);
    p.weight.assign(std::size_t(width), 0);
    return p;
}

// How far a band's picture moved down between two frames, column by
// column: dy(x) = dy + slope × (x − centre) lines.
struct VerticalShift {
    double dy = 0, slope = 0, centre = 0;
    double At(int x) const { return dy + slope * (x - centre); }
    // Less than a tenth of a line anywhere across the width: the band's
    // own profiles serve as they are.
    bool None(int width) const { return std::fabs(dy) + std::fabs(slope) * 0.5 * width < 0.1; }
};

// Band `band`'s column profiles in two frames whose picture moved down by
// `shift` from the first (`from`) to the second (`to`): the first's where
// the band's picture was (linear between rows), the second's at the band,
// both over the cells usable in both whose picture was in the first frame.
void BandProfiles(const LogRows& from, const LogRows& to, const RowGeometry& g, int band,
                  const VerticalShift& shift, Profile& f, Profile& out) {
    // Per column: the row above the source line, less the band's row, and
    // the share of the row below.
    std::vector<int> above(std::size_t(g.width));
    std::vector<float> below(std::size_t(g.width));
    for (int x = 0; x < g.width; ++x) {
        const double source = -shift.At(x) / kRowLines;
        above[x] = int(std::floor(source));
        below[x] = float(source - above[x]);
    }
    std::vector<float> sum_f(std::size_t(g.width), 0), sum_g(std::size_t(g.width), 0), count(std::size_t(g.width), 0);
    for (int r = g.First(band); r < g.End(band); ++r)
        for (int x = 0; x < g.width; ++x) {
            const RowLog cell = to.At(r, x);
            if (!cell.usable) continue;
            const int r0 = r + above[x];
            const float a = below[x];
            if (r0 < 0 || r0 + (a > 0 ? 1 : 0) >= g.rows) continue;
            const RowLog top = from.At(r0, x);
            const RowLog bottom = a > 0 ? from.At(r0 + 1, x) : top;
            if (!top.usable || !bottom.usable) continue;
            const float source = (1 - a) * top.value + a * bottom.value;
            sum_f[x] += source;
            sum_g[x] += cell.value;
            count[x] += 1;
        }
    const int rows = g.End(band) - g.First(band);
    out = EmptyProfile(g.width);
    f = EmptyProfile(g.width);
    for (int x = 0; x < g.width; ++x)
        if (count[x] >= kMinUsableRows * rows) {
            out.value[x] = sum_g[x] / count[x];
            out.weight[x] = 1;
            f.value[x] = sum_f[x] / count[x];
            f.weight[x] = 1;
        }
}

// A frame's profiles, in one pass over its rows: every band's column
// profile as it stands, and the row profile (each row's mean log over its
// usable cells) over the whole width and over each tile.
struct FrameProfiles {
    std::vector<Profile> bands;
    std::vector<Profile> rows;  // [0]: the whole width, [1 + t]: tile t
};

FrameProfiles ProfileFrame(const LogRows& frame, const RowGeometry& g) {
    const std::vector<Span>& tiles = g.tiles;
    FrameProfiles p;
    const std::size_t w = std::size_t(g.width);
    std::vector<float> value(w), usable(w), sum(w), count(w);
    for (std::size_t t = 0; t <= tiles.size(); ++t) p.rows.push_back(EmptyProfile(g.rows));
    for (int b = 0; b < g.bands; ++b) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        std::fill(count.begin(), count.end(), 0.0f);
        for (int r = g.First(b); r < g.End(b); ++r) {
            for (std::size_t x = 0; x < w; ++x) {
                const RowLog cell = frame.At(r, int(x));
                usable[x] = cell.usable ? 1.0f : 0.0f;
                value[x] = cell.usable ? cell.value : 0.0f;
                sum[x] += value[x];
                count[x] += usable[x];
            }
            for (std::size_t t = 0; t < tiles.size(); ++t) {
                double row_sum = 0, row_count = 0;
                for (int x = tiles[t].from; x < tiles[t].to; ++x) row_sum += value[x], row_count += usable[x];
                Profile& whole = p.rows[0];
                Profile& tile = p.rows[t + 1];
                whole.value[r] += float(row_sum);
                whole.weight[r] += float(row_count);
                if (row_count * 2 >= tiles[t].to - tiles[t].from) {
                    tile.value[r] = float(row_sum / row_count);
                    tile.weight[r] = 1;
                }
            }
        }
        Profile band = EmptyProfile(g.width);
        const int rows = g.End(b) - g.First(b);
        for (std::size_t x = 0; x < w; ++x)
            if (count[x] >= kMinUsableRows * rows) {
                band.value[x] = sum[x] / count[x];
                band.weight[x] = 1;
            }
        p.bands.push_back(std::move(band));
    }
    Profile& whole = p.rows[0];
    for (int r = 0; r < g.rows; ++r) {
        const bool enough = whole.weight[r] * 2 >= g.width;
        whole.value[r] = enough ? whole.value[r] / whole.weight[r] : 0;
        whole.weight[r] = enough ? 1 : 0;
    }
    return p;
}

// Every band's profile less its mean over the frames: what stays put (the
// stripes, and a still part of the scene) drops out, so that it does not
// pull the match towards no shift.
std::vector<Profile> TemporalMeans(const std::vector<std::vector<Profile>>& profiles, int bands, int width) {
    std::vector<Profile> means;
    for (int b = 0; b < bands; ++b) {
        Profile m = EmptyProfile(width);
        for (int x = 0; x < width; ++x) {
            double s = 0, w = 0;
            for (const auto& frame : profiles) {
                s += frame[b].weight[x] * frame[b].value[x];
                w += frame[b].weight[x];
            }
            if (w > 0) {
                m.value[x] = float(s / w);
                m.weight[x] = 1;
            }
        }
        means.push_back(std::move(m));
    }
    return means;
}

Profile LessMean(const Profile& p, const Profile& mean) {
    Profile out = p;
    for (std::size_t x = 0; x < p.value.size(); ++x) {
        out.value[x] -= mean.value[x];
        out.weight[x] *= mean.weight[x];
    }
    return out;
}

// How far band `band`'s picture moved down from frame i to frame j in a
// tile, in lines: the shift of its rows in the tile's row profiles; none
// where nothing explains the change (no vertical motion, or a band too even
// to tell).
std::optional<double> TileRowShift(const Profile& rows_i, const Profile& rows_j, const RowGeometry& g, int band,
                                   double min_gain) {
    const int max_rows = std::max(2, g.rows / kMaxRowShiftShare);
    const ShiftEstimate e = FindShortShift(rows_i, rows_j, max_rows, {g.First(band), g.End(band)}, min_gain);
    if (!e.found || e.quality < kMinQuality || std::fabs(e.shift) > max_rows - 1) return std::nullopt;
    return e.shift * kRowLines;
}

// A turn moves one side of the frame up and the other down by the same
// slope in every band: fitted over every band's tiles (each tile's shift
// less its band's), and used where it stands out from the tiles' scatter
// by kTurnSignificance standard errors.
constexpr double kTurnSignificance = 3;

// One tile's vertical shift relative to its band's, at `offset` columns
// from the frame's centre.
struct TileShift {
    double offset, dy;
};

double TurnSlope(const std::vector<TileShift>& tiles) {
    if (tiles.size() < 3) return 0;
    double sxy = 0, sxx = 0;
    for (const TileShift& t : tiles) {
        sxy += t.offset * t.dy;
        sxx += t.offset * t.offset;
    }
    if (sxx <= 0) return 0;
    const double slope = sxy / sxx;
    double squares = 0;
    for (const TileShift& t : tiles) squares += (t.dy - slope * t.offset) * (t.dy - slope * t.offset);
    const double error = std::sqrt(squares / double(tiles.size() - 1) / sxx);
    return std::fabs(slope) > kTurnSignificance * error ? slope : 0;
}
}  // namespace

bool UsableShift(const ShiftEstimate& e, int max_shift) {
    return e.found && e.quality >= kMinQuality && std::fabs(e.shift) >= kMinShift &&
           std::fabs(e.shift) <= max_shift - 2;
}

RowLog LogOfRow(unsigned row_sum) {
    static const std::vector<float> logs = [] {
        std::vector<float> t(65536);
        for (std::size_t s = 0; s < t.size(); ++s) t[s] = float(std::log(std::max(double(s), 1.0) / kRowLines));
        return t;
    }();
    return {logs[std::min(row_sum, 65535u)], row_sum >= kLowestRowSum && row_sum < kHighestRowSum};
}

namespace {
// The frames' row profiles over the whole width, then over each tile.
using RowProfiles = std::vector<std::vector<Profile>>;  // [frame][0: whole width, 1 + t: tile t]

// Every band's vertical shift from frame i to frame j: the band's own over
// the whole width, turned by the pair's slope.
std::vector<VerticalShift> VerticalShifts(const RowProfiles& rows, const RowGeometry& g, int i, int j) {
    const std::vector<Span>& tiles = g.tiles;
    std::vector<VerticalShift> shifts(std::size_t(g.bands));
    std::vector<TileShift> turn;
    for (int b = 0; b < g.bands; ++b) {
        VerticalShift& v = shifts[std::size_t(b)];
        v.centre = 0.5 * g.width;
        v.dy = TileRowShift(rows[i][0], rows[j][0], g, b, kMinRowGain).value_or(0);
        for (std::size_t t = 0; t < tiles.size(); ++t)
            if (const auto dy = TileRowShift(rows[i][t + 1], rows[j][t + 1], g, b, kMinTileRowGain))
                turn.push_back({0.5 * (tiles[t].from + tiles[t].to) - v.centre, *dy - v.dy});
    }
    const double slope = TurnSlope(turn);
    for (VerticalShift& v : shifts) v.slope = slope;
    return shifts;
}

// One band of one pair, moved down by `shift`: each tile's sideways shift
// on the profiles less what stays put.
void FollowBand(Motion& m, const std::vector<LogRows>& logs, const std::vector<Profile>& still, const RowGeometry& g,
                int i, int j, int b, const VerticalShift& shift) {
    BandPair pair;
    pair.i = i;
    pair.j = j;
    pair.band = b;
    pair.dy = shift.dy;
    pair.dy_slope = shift.slope;
    if (!shift.None(g.width)) BandProfiles(logs[i], logs[j], g, b, shift, pair.f, pair.g);
    const Profile moving_f = LessMean(m.From(pair), still[b]), moving_g = LessMean(m.To(pair), still[b]);
    bool used = false;
    for (const Span& span : g.tiles) {
        const ShiftEstimate e = FindShift(moving_f, moving_g, m.max_shift, span);
        if (!UsableShift(e, m.max_shift)) continue;
        m.matches.push_back({int(m.pairs.size()), span, e.shift, 1});
        used = true;
    }
    if (used) m.pairs.push_back(std::move(pair));
}
}  // namespace

Motion FollowMotion(const std::vector<const ReducedFrame*>& frames, int width) {
    Motion m;
    m.width = width;
    m.frames = int(frames.size());
    if (frames.size() < 2 || frames[0]->rows.empty()) return m;
    RowGeometry g;
    g.width = width;
    g.rows = int(frames[0]->rows.size() / std::size_t(width));
    g.bands = std::min(kBands, g.rows / kRowsPerBlock);
    g.tiles = Tiles(width);
    m.band_count = g.bands;
    m.max_shift = std::clamp(width / kMaxShiftShare, kLeastMaxShift, kMostMaxShift);
    if (g.bands < 1) return m;

    std::vector<LogRows> logs;
    RowProfiles row_profiles;
    for (const ReducedFrame* f : frames) {
        logs.push_back({f->rows.data(), width});
        FrameProfiles profiles = ProfileFrame(logs.back(), g);
        m.bands.push_back(std::move(profiles.bands));
        row_profiles.push_back(std::move(profiles.rows));
    }
    const std::vector<Profile> still = TemporalMeans(m.bands, g.bands, width);
    for (int distance : kPairDistances)
        for (int i = 0; i + distance < m.frames; ++i) {
            const std::vector<VerticalShift> shifts = VerticalShifts(row_profiles, g, i, i + distance);
            for (int b = 0; b < g.bands; ++b) FollowBand(m, logs, still, g, i, i + distance, b, shifts[std::size_t(b)]);
        }
    return m;
}
