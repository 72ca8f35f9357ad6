// zepho-host.exe: runs a filter plug-in outside a host editor. It loads the
// module, plays the host's part of the filter table and its services, and
// passes a YUV4MPEG2 clip through the filter frame by frame; the search
// button is pressed through the filter's window entry and its dialog
// confirmed by the dialog autopilot. The pieces:
//   host_options     the command line
//   plugin_module    loading the module, its texts, the crash guard
//   clip_server      the clip behind the host's services, and the read-ahead
//   search_button    the button, the dialog and the search's time limit
//   auto_range       --search auto: the analysis's look at the clip first
//   stripe_depth     the stripes in the chosen range before and after, and
//                    what the gains leave of the pattern the analysis learnt
//   gain_block       the 8192-byte gain block as a file
//   outputs          the outputs, committed together when complete
//   background_job   the threads that read and write the clip beside the work
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host_api/host_records.h"
#include "plugin/filter_window_proc.h"
#include "search/column_gain_rule.h"
#include "tools/zepho_host/auto_range.h"
#include "tools/zepho_host/auto_summary.h"
#include "tools/zepho_host/clip_server.h"
#include "tools/zepho_host/gain_block.h"
#include "tools/zepho_host/host_clock.h"
#include "tools/zepho_host/host_failure.h"
#include "tools/zepho_host/host_options.h"
#include "tools/zepho_host/outputs.h"
#include "tools/zepho_host/plugin_module.h"
#include "tools/zepho_host/search_button.h"
#include "tools/zepho_host/harm_guard.h"
#include "tools/zepho_host/search_report.h"
#include "tools/zepho_host/stripe_depth.h"
#include "tools/y4m/y4m.h"

namespace {
// The process's peak working set so far, in MiB.
double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return double(counters.PeakWorkingSetSize) / (1 << 20);
}

std::string Triple(const int (&v)[3]) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
}

// A search that failed ends the run here, before anything more is written.
void CheckSearch(const Options& o, const SearchOutcome& search) {
    const ServiceLog& log = ClipServiceLog();
    if (!search.dialog_found) Fail(kExitSearch, "the search dialog did not open");
    if (search.result != 1 && log.refused_frame >= 0)
        Fail(kExitSearch, "the search asked for frame " + std::to_string(log.refused_frame) + ", but from a pipe at most " +
                              std::to_string(log.held_frames_limit) + " frames of this clip are held ahead (--read-ahead " +
                              std::to_string(o.read_ahead_mib) + " MiB); read the clip from a file, or raise --read-ahead");
    if (search.result != 1)
        Fail(kExitSearch, "the search did not replace the gain table (dialog offered " + Triple(search.offered) + ")");
}

// --search auto does no harm: the stripe depth of the searched lines and
// frames once corrected must not exceed what was there.
void RefuseHarm(double before, double after, const Options& typed, const char* leaves) {
    const std::string refusal = HarmRefusal(before, after, typed.first, typed.last, typed.start, typed.frames, leaves);
    if (!refusal.empty()) Fail(kExitSearch, refusal);
}

// Whether the filter declares the gain block that --gains loads and learnt
// gains go into: 8192 bytes of extra data.
bool DeclaresGainBlock(const FilterTable* table) {
    return table->extra_data && table->extra_data_size == kGainBlockBytes;
}

// The analysis's choice, made before frame 0 goes through the filter. Gains
// it learnt go into the filter's gain block as they are; a range of the
// filter's own search is searched there, and what its gains would leave is
// judged before anything is written: of the stripe pattern learnt from
// motion, in the whole clip (a range that took the picture for stripes),
// and in the chosen lines and frames (a search that failed there).
SearchOutcome SearchAutomatically(FilterTable* table, const Options& o, AutoRange& automatic, Options& typed) {
    automatic = ChooseAutoRange(o);
    if (automatic.choice.source != GainSource::kSearch) {
        if (!DeclaresGainBlock(table))
            Fail(kExitPlugin, o.plugin + " declares no 8192-byte gain block for the gains learnt");
        auto* block = static_cast<std::int16_t*>(table->extra_data);
        std::copy(automatic.choice.gains.begin(), automatic.choice.gains.end(), block);
        EndReadAhead();
        return {};
    }
    typed = WithChosenRange(o, automatic.choice);
    PlaceFilterAt(typed.start);
    SearchOutcome search = PressSearchButton(table, typed);
    PlaceFilterAt(-1);
    EndReadAhead();
    CheckSearch(typed, search);
    const auto* gains = static_cast<const std::int16_t*>(table->extra_data);
    automatic.left = PatternLeftByGains(automatic.choice.pattern, gains, search.measure.Columns());
    const std::string refusal =
        PatternHarmRefusal(automatic.left, typed.first, typed.last, typed.start, typed.frames);
    if (!refusal.empty()) Fail(kExitSearch, refusal);
    RefuseHarm(StripeDepthPercent(Means(search.measure), kHostBits),
               StripeDepthPercent(CorrectedMeans(search.measure, gains, table->track_values[0]), kHostBits), typed,
               "would leave");
    return search;
}

// The filter loaded and given the host's part of its table: track values,
// services, instance, and the gain block to load.
FilterTable* PrepareFilter(const Options& o, std::vector<std::int32_t>& track_values) {
    HMODULE module = nullptr;
    FilterTable* table = LoadFilter(o.plugin, module);
    if (o.info) return table;
    if ((!o.gains.empty() || !o.gains_csv.empty()) && !DeclaresGainBlock(table))
        Fail(kExitPlugin, o.plugin + " declares no 8192-byte gain block");
    if (o.search && (!table->window_proc || table->check_count < 1))
        Fail(kExitPlugin, o.plugin + " has no search button to press");
    track_values.assign(table->track_defaults, table->track_defaults + table->track_count);
    if (o.strength >= 0) track_values[0] = o.strength;
    table->track_values = track_values.data();
    table->services = ClipServices();
    table->instance = module;
    if (!o.gains.empty() && !o.search) {
        std::uint8_t block[kGainBlockBytes];
        const std::string error = LoadGainBlock(o.gains, block);
        if (!error.empty()) Fail(kExitInput, error);
        std::memcpy(table->extra_data, block, kGainBlockBytes);
    }
    return table;
}

// What a run did, for its checks and its summary.
struct RunRecord {
    bool searched = false;
    SearchOutcome search;
    AutoRange automatic;
    Options typed;  // with --search auto, the chosen range typed in
    // --search auto with the filter's search: the chosen lines of the chosen
    // frames, read and written.
    bool measuring = false;
    ColumnSums read_sums, written_sums;
    std::int32_t frames = 0;
    double filter_seconds = 0, started = 0, first_frame_peak = 0;
    // The frame buffers: a frame is read into `planes` while the last one
    // is worked on, and written from one of the two `written` while the
    // next one is, by the writing thread, until the outputs are committed.
    std::vector<YcPixel> frame;
    std::vector<std::uint8_t> planes, written[2];
};

// Every frame through the filter, read and written beside the work; the
// search pressed on its frame where the command line asks for one.
void PassFrames(FilterTable* table, const Options& o, RunRecord& run) {
    const Y4mFormat& format = ClipFormat();
    std::vector<YcPixel>& frame = run.frame;
    std::vector<std::uint8_t>& planes = run.planes;
    frame.resize(std::size_t(ClipPitch()) * format.height);
    for (auto& w : run.written) w.resize(format.FrameBytes());
    // Progress only on a console: in a log or a pipe it would be noise.
    const bool console = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
    run.started = Seconds();
    double shown = run.started;
    for (;;) {
        if (o.search && !run.searched && ClipNext() == o.start) {
            if (!NextFrameExists()) break;  // the search is reported below
            run.search = PressSearchButton(table, o);
            run.searched = true;
            EndReadAhead();
            CheckSearch(o, run.search);
        }
        if (!TakeNextFrame(planes)) break;
        const std::int32_t number = ClipNext() - 1;
        const Options& typed = run.typed;
        const bool measured = run.measuring && number >= typed.start && number - typed.start < typed.frames;
        if (measured) run.read_sums.AddPlane(planes.data());

        PlanesToYc(format, planes, frame.data(), ClipPitch());
        ProcessingRecord record{};
        record.frame = frame.data();
        record.width = format.width;
        record.height = format.height;
        record.pitch = ClipPitch();
        const double before = Seconds();
        table->process_frame(table, &record);
        run.filter_seconds += Seconds() - before;
        std::vector<std::uint8_t>& out = run.written[ClipNext() % 2];
        YcToPlanes(format, frame.data(), ClipPitch(), out);
        if (measured) run.written_sums.AddPlane(out.data());
        WriteClipFrame(format, out);
        if (ClipNext() == 1) run.first_frame_peak = PeakWorkingSetMiB();

        const double now = Seconds();
        if (console && now - shown > 0.5) {
            std::fprintf(stderr, "\rzepho-host: frame %d, %.1f frames/s ", int(ClipNext()), ClipNext() / (now - run.started));
            SetProgressLineOpen(true);
            shown = now;
        }
    }
    if (shown != run.started) std::fputc('\n', stderr);
    SetProgressLineOpen(false);
    run.frames = ClipNext();
}

// The checks once every frame went through, and the outputs committed.
void Conclude(FilterTable* table, const Options& o, const RunRecord& run) {
    const ServiceLog& log = ClipServiceLog();
    if (o.search && !run.searched)
        Fail(kExitSearch, "the clip has " + std::to_string(run.frames) + " frames; the search at frame " +
                              std::to_string(o.start) + " never ran");
    if (run.measuring)
        RefuseHarm(StripeDepthPercent(run.read_sums), StripeDepthPercent(run.written_sums), run.typed, "left");
    if (log.bad_handle_calls) Fail(kExitPlugin, "the filter called a service with a wrong edit handle");
    const auto* gains = static_cast<const std::int16_t*>(table->extra_data);
    if (o.search && !o.gains.empty())
        StageOutput(o.gains, std::string(reinterpret_cast<const char*>(gains), kGainBlockBytes));
    // The columns a search measured or gains were learnt for; else the whole
    // table as it stands.
    if (!o.gains_csv.empty())
        StageOutput(o.gains_csv, GainsCsv(gains, o.search ? MeasuredColumns(ClipFormat().width) : kMaxColumns));
    CommitOutputs();
}

// zepho-host's summary line, and a line of keys and values for scripts.
std::string Summary(FilterTable* table, const Options& o, const RunRecord& run) {
    const Y4mFormat& format = ClipFormat();
    const std::int32_t frames = run.frames;
    std::string summary = std::to_string(frames) + " frames " + std::to_string(format.width) + "x" +
                          std::to_string(format.height) + " " + format.Name();
    char timing[160];
    std::snprintf(timing, sizeof(timing),
                  ", %.3f ms per frame in the filter, %.3f ms overall, peak working set %.1f MiB after the first frame "
                  "and %.1f MiB at the end",
                  frames ? 1000 * run.filter_seconds / frames : 0.0,
                  frames ? 1000 * (Seconds() - run.started) / frames : 0.0, run.first_frame_peak, PeakWorkingSetMiB());
    summary += timing;
    const AutoRange& automatic = run.automatic;
    const auto* gains = static_cast<const std::int16_t*>(table->extra_data);
    if (o.automatic) {
        char looked[128];
        std::snprintf(looked, sizeof looked, ", looked at %d of %d frames in %.2f s (%.2f s of it reading)",
                      automatic.frames_offered, automatic.frames_available, automatic.seconds,
                      automatic.reading_seconds);
        summary += "; " + DescribeAutoChoice(automatic.choice) + looked;
    }
    if (o.automatic && automatic.choice.source != GainSource::kSearch)
        summary += "; gain table loaded with the gains learnt: " +
                   DescribeGains(SummarizeGains(gains, int(automatic.choice.gains.size())));
    else if (o.search)
        summary += "; search at frame " + std::to_string(run.typed.start) + " (dialog offered " +
                   Triple(run.search.offered) + ", confirmed " + Triple(run.search.confirmed) +
                   "): gain table replaced; " + Describe(Summarize(run.search.measure, gains));
    if (run.measuring) {
        char depth[224];
        std::snprintf(depth, sizeof depth,
                      "; the gains leave %.2f %% of the learnt pattern; stripe depth in the chosen lines and frames "
                      "%.2f %% before, %.2f %% after",
                      automatic.left.left_percent, StripeDepthPercent(run.read_sums),
                      StripeDepthPercent(run.written_sums));
        summary += depth;
    }
    if (!o.search) summary += "; no search";
    const ServiceLog& log = ClipServiceLog();
    for (int i = 0; i < 64; ++i)
        if (log.stub_calls[i]) summary += "; unserved slot " + std::to_string(i) + " called";
    // The result in keys and values, for scripts: where the gains came from,
    // from a search its range, and the lines the dialog offers first.
    const int* confirmed = run.search.confirmed;
    summary += "\nzepho-host: result " +
               (o.automatic ? AutoChoiceKeys(automatic.choice)
                : o.search  ? SearchKeys(confirmed[0], confirmed[1], confirmed[2], run.typed.start)
                : !o.gains.empty() ? std::string("source=gains")
                                   : std::string("source=table"));
    summary += " dialog=" + std::to_string(kDefaultFirstLine) + "," +
               std::to_string(ClipFormat().height - kDefaultMarginBelow) + ",1";
    return summary;
}

int Run(const Options& o) {
    std::vector<std::int32_t> track_values;
    FilterTable* table = PrepareFilter(o, track_values);
    if (o.info) {
        PrintInfo(table);
        return 0;
    }
    OpenClip(o.input, std::size_t(o.read_ahead_mib) << 20);
    const Y4mFormat& format = ClipFormat();
    RunRecord run;
    run.typed = o;
    if (o.automatic) {
        run.search = SearchAutomatically(table, o, run.automatic, run.typed);
        run.searched = true;
        run.measuring = run.automatic.choice.source == GainSource::kSearch;
        if (run.measuring) {
            run.read_sums.Arm(run.typed.first, run.typed.last, format.width, format.height, format.bits);
            run.written_sums.Arm(run.typed.first, run.typed.last, format.width, format.height, format.bits);
        }
    }
    OpenClipOutput(o.output);
    if (!WriteY4mHeader(ClipOutput(), format)) FailClipWrite(errno);
    PassFrames(table, o, run);
    Conclude(table, o, run);
    std::fprintf(stderr, "zepho-host: %s\n", Summary(table, o, run).c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    GuardAgainstCrashes();
    try {
        Options o;
        const std::vector<std::string> args(argv + 1, argv + argc);
        const std::string error = ParseCommandLine(args, o);
        if (!error.empty()) Fail(kExitUsage, error);
        if (o.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return Run(o);
    } catch (const std::bad_alloc&) {
        FailOutOfMemory();
    }
}
