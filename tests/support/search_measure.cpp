/*
 * Drives the plug-in's column-gain estimation and frame correction over an in-memory Clip, then
 * scores the results against a clean clip. Every correction converts each frame to the host's
 * 12-bit luma, runs ProcessFrame with whatever ColumnGainTable holds, and converts back. The
 * search feeds EstimateColumnGains its frames through two host services backed by file-level state
 * (served_clip, served_current, served_frame). Each entry point that writes the global
 * ColumnGainTable saves it first and restores it before returning, so callers find it unchanged.
 * The measures reduce a clip to per-column luma ratios against the clean clip and report how far
 * those ratios spread.
 */
#include "tests/support/search_measure.h"

#include <algorithm>
#include <cmath>

#include "correction/column_gain_table.h"
#include "correction/process_frame.h"
#include "search/estimate_column_gains.h"

namespace {
// The host's 12-bit luma of a sample, and back (zepho-host's rules for 8
// to 12 bits).
std::int16_t ToHost(std::uint16_t sample, int bits) { return std::int16_t(sample << (12 - bits)); }
// Rounds to nearest by adding half of the dropped step before shifting, then clamps to the depth's
// range, which also catches negative host values. For example, at 10 bits the shift is 2 and y =
// 1023 becomes (1023 + 2) >> 2 = 256. At 12 bits the shift is 0, so only the clamp applies.
std::uint16_t FromHost(std::int16_t y, int bits) {
    const int shift = 12 - bits;
    const int v = shift ? (y + (1 << (shift - 1))) >> shift : y;
    return std::uint16_t(std::clamp(v, 0, (1 << bits) - 1));
}

// Frame `f` of the clip as host pixels, pitch = width, neutral chroma.
void ToHostFrame(const Clip& clip, int f, std::vector<YcPixel>& pixels) {
    // Pitch equals width, so host pixel i is clip sample i; chroma is left at 0.
    pixels.resize(clip.luma[f].size());
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = {ToHost(clip.luma[f][i], clip.bits), 0, 0};
}

// The two host services the estimation uses, serving frames of one clip
// converted on demand into one buffer (the estimation reads each frame
// before it asks for the next).
const Clip* served_clip = nullptr;
int served_current = 0;
std::vector<YcPixel> served_frame;

// Returns frame number + offset of served_clip, or nullptr outside the clip. Each call overwrites
// served_frame, so a pointer returned earlier then shows the newest frame. Search must have set
// served_clip first.
YcPixel* ZEPHO_CDECL ServeFrame(EditHandle, std::int32_t number, std::int32_t offset) {
    const int f = number + offset;
    if (f < 0 || f >= int(served_clip->luma.size())) return nullptr;
    ToHostFrame(*served_clip, f, served_frame);
    return served_frame.data();
}
// Answers with the range's start frame, which Search stores in served_current.
std::int32_t ZEPHO_CDECL CurrentFrame(EditHandle) { return served_current; }

// Declared here so the correcting functions above its definition can call it.
Clip CorrectWithTable(const Clip& striped);
}  // namespace

namespace {
// Per column, the clip's luma summed over all frames and lines over the
// clean clip's.
std::vector<double> ColumnRatios(const Clip& clip, const Clip& clean) {
    // The column of sample i is i % width because each frame is stored row by row with pitch =
    // width. The clean clip must have the same frame count and sizes, since it is indexed the same
    // way.
    const std::size_t width = std::size_t(clip.width);
    std::vector<double> corrected(width, 0), reference(width, 0);
    for (std::size_t f = 0; f < clip.luma.size(); ++f)
        for (std::size_t i = 0; i < clip.luma[f].size(); ++i) {
            corrected[i % width] += clip.luma[f][i];
            reference[i % width] += clean.luma[f][i];
        }
    std::vector<double> ratio(width);
    // The denominator is at least 1, so an all-black clean column gives the plain sum instead of a
    // division by zero.
    for (std::size_t x = 0; x < width; ++x) ratio[x] = corrected[x] / std::max(reference[x], 1.0);
    return ratio;
}

// The rms of v ÷ its mean − 1 (scaled), or of v − 1 (as it is), in percent.
double RmsPercent(const std::vector<double>& v, bool scaled) {
    // The mean is accumulated as the sum of e / n. When not scaled it is replaced by 1, so only
    // the deviation from 1 counts. Example: ratios {0.98, 1.02} have mean 1 and deviations ±0.02,
    // giving 2 %.
    double mean = 0;
    for (double e : v) mean += e / double(v.size());
    if (!scaled) mean = 1;
    double squares = 0;
    for (double e : v) squares += (e / mean - 1) * (e / mean - 1);
    return 100 * std::sqrt(squares / double(v.size()));
}
}  // namespace

// Scaling by the mean ratio keeps a uniform change of brightness from counting as residual.
double ResidualPercent(const Clip& clip, const Clip& clean) { return RmsPercent(ColumnRatios(clip, clean), true); }

double FineStripesPercent(const Clip& clip, const Clip& clean) {
    const std::vector<double> ratio = ColumnRatios(clip, clean);
    const int width = int(ratio.size());
    std::vector<double> fine(ratio.size());
    for (int x = 0; x < width; ++x) {
        double sum = 0;
        int n = 0;
        // The window covers up to 33 columns, clipped at the edges, and n counts only the columns
        // actually summed. At x = 0 that is columns 0..16, so n = 17.
        for (int i = std::max(0, x - 16); i <= std::min(width - 1, x + 16); ++i, ++n) sum += ratio[std::size_t(i)];
        fine[std::size_t(x)] = ratio[std::size_t(x)] / (sum / n);
    }
    // Each value is already divided by its local mean, so the deviation is taken from 1 without
    // further scaling.
    return RmsPercent(fine, false);
}

double LumaPsnr(const Clip& clip, const Clip& clean) {
    double squares = 0, count = 0;
    for (std::size_t f = 0; f < clip.luma.size(); ++f)
        for (std::size_t i = 0; i < clip.luma[f].size(); ++i) {
            const double e = double(clip.luma[f][i]) - clean.luma[f][i];
            squares += e * e;
            count += 1;
        }
    // 2^bits − 1: 255 at 8 bits, 1023 at 10.
    const double peak = std::ldexp(1.0, clip.bits) - 1;
    // This is 10 log10(peak² / MSE), with the MSE written as squares / count. Identical clips give
    // 99 instead of an infinite value.
    return squares > 0 ? 10 * std::log10(peak * peak * count / squares) : 99;
}

// The table starts neutral, so columns beyond gains.size() keep neutral gains, and at most width
// entries are copied.
Clip CorrectWithGains(const Clip& striped, const std::vector<std::int16_t>& gains) {
    const GainRow saved = ColumnGainTable;
    ColumnGainTable = NeutralGains();
    std::copy(gains.begin(), gains.begin() + std::min<std::ptrdiff_t>(gains.size(), striped.width),
              ColumnGainTable.begin());
    Clip out = CorrectWithTable(striped);
    ColumnGainTable = saved;
    return out;
}

namespace {
// Leaves in ColumnGainTable the gains the estimation writes for `range`,
// over a neutral table; true when it replaced them.
bool Search(const Clip& striped, const HandRange& range) {
    // The table is reset to neutral so that any entry the estimation does not write stays neutral.
    // served_clip keeps a pointer to striped only for the estimation's calls, and edit_tag's
    // address serves as the edit handle. The estimation returning 1 is taken to mean that it
    // replaced the gains.
    ColumnGainTable = NeutralGains();
    HostServiceTable services{};
    services.frame_image = ServeFrame;
    services.current_frame = CurrentFrame;
    served_clip = &striped;
    served_current = range.start;
    int edit_tag = 0;
    return EstimateColumnGains(striped.width, range.first, range.last, range.frames, &edit_tag, &services,
                               striped.width) == 1;
}
}  // namespace

Clip SearchAndCorrect(const Clip& striped, const HandRange& range, bool* replaced) {
    const GainRow saved = ColumnGainTable;
    const bool ok = Search(striped, range);
    if (replaced) *replaced = ok;
    // When nothing was replaced, the clip comes back as an uncorrected copy.
    Clip out = ok ? CorrectWithTable(striped) : striped;
    ColumnGainTable = saved;
    return out;
}

std::vector<std::int16_t> SearchGains(const Clip& striped, const HandRange& range, bool* replaced) {
    const GainRow saved = ColumnGainTable;
    const bool ok = Search(striped, range);
    if (replaced) *replaced = ok;
    // The first width entries are copied even when nothing was replaced; they are then the neutral
    // gains that Search set.
    std::vector<std::int16_t> gains(ColumnGainTable.begin(), ColumnGainTable.begin() + striped.width);
    ColumnGainTable = saved;
    return gains;
}

Clip CorrectWithTruePattern(const Clip& striped) {
    const GainRow saved = ColumnGainTable;
    double mean = 0;
    // The table holds 16384 × mean / pattern[x], which normalises the pattern to a mean of 1. For
    // example, a column 3 % above the mean gets lround(16384 / 1.03) = 15907. Only the first width
    // entries are written.
    for (int x = 0; x < striped.width; ++x) mean += striped.pattern[x] / striped.width;
    for (int x = 0; x < striped.width; ++x)
        ColumnGainTable[x] = std::int16_t(std::lround(16384 * mean / striped.pattern[x]));
    Clip out = CorrectWithTable(striped);
    ColumnGainTable = saved;
    return out;
}

namespace {
// Every frame through ProcessFrame at full strength with the gains in the table.
Clip CorrectWithTable(const Clip& striped) {
    // out starts as a copy, so size, depth and pattern carry over and only the luma is
    // overwritten. One pixel buffer is reused for every frame, while the record is rebuilt each
    // time. 256 is the single track value passed as the strength.
    Clip out = striped;
    std::int32_t strength[1] = {256};
    FilterTable table{};
    table.track_values = strength;
    std::vector<YcPixel> pixels;
    for (int f = 0; f < int(out.luma.size()); ++f) {
        ToHostFrame(striped, f, pixels);
        ProcessingRecord record{};
        record.frame = pixels.data();
        record.width = striped.width;
        record.height = striped.height;
        record.pitch = striped.width;
        ProcessFrame(&table, &record);
        for (std::size_t i = 0; i < pixels.size(); ++i) out.luma[f][i] = FromHost(pixels[i].y, striped.bits);
    }
    return out;
}
}  // namespace

// Fields in the order ChosenRange uses: first line, last line, frame count, start frame.
HandRange DialogDefaultRange(const Clip& clip) { return {16, clip.height - 17, 1, 0}; }

// Begin comes before any Wants or Add, and Choose comes after the last frame. Only frames that
// Wants accepts are converted. Each frame's bytes are destroyed at the end of its iteration, so
// the LumaPlane points into them only during that Add.
AutoChoice RunAutoSearch(const Clip& clip, int* looked_at) {
    AutoSearch search;
    search.Begin(clip.width, clip.height, clip.bits, int(clip.luma.size()));
    int count = 0;
    for (int f = 0; f < int(clip.luma.size()); ++f) {
        if (!search.Wants(f)) continue;
        const std::vector<std::uint8_t> bytes = LumaPlaneBytes(clip, f);
        search.Add(f, LumaPlane{bytes.data(), clip.width, clip.height, clip.bits});
        ++count;
    }
    if (looked_at) *looked_at = count;
    return search.Choose();
}

HandRange ChosenRange(const AutoChoice& choice) { return {choice.first, choice.last, choice.frames, choice.start}; }

// A refused choice returns the input unchanged. kSearch reruns the plug-in's search over the
// chosen range; any other source applies the gains the choice carries.
Clip CorrectAsChosen(const Clip& striped, const AutoChoice& choice) {
    if (!choice.found) return striped;
    if (choice.source == GainSource::kSearch) return SearchAndCorrect(striped, ChosenRange(choice));
    return CorrectWithGains(striped, choice.gains);
}
