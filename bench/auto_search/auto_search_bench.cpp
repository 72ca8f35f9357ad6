// What `--search auto` costs on a 1080p 4:2:0 clip of 300 frames: the
// reduction of one luma plane (the one pass the analysis makes over each
// frame it looks at) beside a plain read of the same plane, at 8 and 10
// bits, and the choice itself over the frames looked at. Timed with Google
// Benchmark (median of 5 repetitions, interleaved); a summary follows with
// the whole analysis per frame of the clip.
//
// The clip: the aerial photo of tests/fixtures/photos scaled to 1080 lines,
// panning 4 pixels a frame under the known column pattern.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/benchmark_main.h"
#include "tests/support/striped_clip.h"
#include "tools/auto_search/auto_search.h"
#include "tools/auto_search/luma_blocks.h"

namespace {
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 300, kPan = 4;

// Each benchmark's median, in real time and in the process's CPU time: on
// a busy shared machine the first counts the waits for a core too.
std::map<std::string, double> medians, cpu_medians;

class BothTimesReporter : public benchmark::ConsoleReporter {
public:
    BothTimesReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
    }
};


// The panorama the frames are cut from: the photo scaled to 1080 lines and
// repeated as wide as 300 frames of pan need, 8-bit.
std::vector<std::uint8_t> Panorama(int& width) {
    GreyPhoto photo;
    const std::string problem = ReadPgm(PhotoPath("aero1.pgm"), photo);
    if (!problem.empty()) {
        std::fprintf(stderr, "zepho_auto_search_bench: %s\n", problem.c_str());
        std::exit(1);
    }
    width = kWidth + kPan * kFrames;
    const double scale = double(photo.height) / kHeight;
    std::vector<std::uint8_t> out(std::size_t(width) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const int px = int(x * scale) % photo.width, py = std::min(int(y * scale), photo.height - 1);
            out[std::size_t(y) * width + x] = photo.pixels[std::size_t(py) * photo.width + px];
        }
    return out;
}

// Frame f's luma plane at `bits`: the panorama from column 4f, striped.
void CutFrame(const std::vector<std::uint8_t>& panorama, int panorama_width, int f, int bits,
              std::vector<std::uint8_t>& plane) {
    plane.resize(std::size_t(kWidth) * kHeight * (bits > 8 ? 2 : 1));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double v = panorama[std::size_t(y) * panorama_width + x + kPan * f] * StripeGain(StripeShape::kWaves, x, kWidth);
            const unsigned s = unsigned(std::lround(std::min(v, 255.0) * (1 << (bits - 8))));
            const std::size_t i = std::size_t(y) * kWidth + x;
            if (bits > 8) {
                plane[2 * i] = std::uint8_t(s);
                plane[2 * i + 1] = std::uint8_t(s >> 8);
            } else {
                plane[i] = std::uint8_t(s);
            }
        }
}

// A plain read of the plane: every byte loaded once, summed in 64 bits.
std::uint64_t ReadPass(const std::vector<std::uint8_t>& plane) {
    std::uint64_t sum = 0;
    for (std::uint8_t b : plane) sum += b;
    return sum;
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.1)->Repetitions(5)->ReportAggregatesOnly(true);
}

struct Prepared {
    AutoSearch search;
    int looked_at = 0;
};
}  // namespace

int main(int argc, char** argv) {
    int panorama_width = 0;
    const std::vector<std::uint8_t> panorama = Panorama(panorama_width);
    static std::vector<std::uint8_t> planes[2];
    CutFrame(panorama, panorama_width, 0, 8, planes[0]);
    CutFrame(panorama, panorama_width, 0, 10, planes[1]);

    // The analysis of the 300-frame 8-bit clip, up to the choice.
    static Prepared prepared;
    prepared.search.Begin(kWidth, kHeight, 8, kFrames);
    std::vector<std::uint8_t> plane;
    for (int f = 0; f < kFrames; ++f) {
        if (!prepared.search.Wants(f)) continue;
        CutFrame(panorama, panorama_width, f, 8, plane);
        prepared.search.Add(f, {plane.data(), kWidth, kHeight, 8});
        ++prepared.looked_at;
    }

    const int blocks = BlockCount(kHeight);
    static std::vector<std::uint16_t> sums(std::size_t(blocks) * kWidth);
    static std::vector<std::uint32_t> clipped(blocks);
    static std::vector<float> line_means(std::size_t(blocks) * kBlockLines);
    static std::vector<std::uint16_t> line_clipped(std::size_t(blocks) * kBlockLines);
    for (int depth = 0; depth < 2; ++depth) {
        const int bits = depth ? 10 : 8;
        const std::string suffix = "/" + std::to_string(bits) + "bit";
        benchmark::RegisterBenchmark(("ReadPass" + suffix).c_str(), [depth](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(ReadPass(planes[depth]));
        })->Apply(Configure);
        benchmark::RegisterBenchmark(("Reduce" + suffix).c_str(), [depth, bits](benchmark::State& state) {
            for (auto _ : state) {
                ReduceLumaToBlocks({planes[depth].data(), kWidth, kHeight, bits},
                                   {sums.data(), clipped.data(), line_means.data(), line_clipped.data()});
                benchmark::ClobberMemory();
            }
        })->Apply(Configure);
    }
    benchmark::RegisterBenchmark("Choose/300frames", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(prepared.search.Choose());
    })->Apply(Configure);
    BothTimesReporter reporter;
    if (!RunInterleavedBenchmarks(argc, argv, reporter)) return 1;

    const AutoChoice choice = prepared.search.Choose();
    std::printf("\n1920x1080, ms (median of 5)     real time: 8-bit 10-bit    CPU time: 8-bit 10-bit\n");
    auto row = [](const char* what, const std::string& name) {
        std::printf("%-30s %13.3f %6.3f %16.3f %6.3f\n", what, medians[name + "/8bit"], medians[name + "/10bit"],
                    cpu_medians[name + "/8bit"], cpu_medians[name + "/10bit"]);
    };
    row("plain read of the luma plane", "ReadPass");
    row("reduction of the luma plane", "Reduce");
    for (auto* times : {&medians, &cpu_medians}) {
        std::map<std::string, double>& t = *times;
        const double total = prepared.looked_at * t["Reduce/8bit"] + t["Choose/300frames"];
        std::printf("%s: the choice over %d of %d frames %.1f ms; the analysis in all %.1f ms = %.3f ms per frame "
                    "of the clip\n",
                    times == &medians ? "real time" : "CPU time", prepared.looked_at, kFrames, t["Choose/300frames"],
                    total, total / kFrames);
    }
    std::printf("chose: %s (depth %.2f %%, expected %.2f %%)\n",
                choice.found ? choice.why.c_str() : choice.refusal.c_str(), choice.stripe_depth_percent,
                choice.expected_residual_percent);
    benchmark::Shutdown();
    return 0;
}
