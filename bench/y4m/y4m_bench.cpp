// Per-frame costs of the clip side of zepho-host at 1920x1080 4:2:0, 8 and
// 10 bits: reading a frame from a clip file (in the page cache after the
// first pass), PlanesToYc and YcToPlanes on every path, writing a frame to a
// new file and to the null device (the file system's own cost is most of the
// first: allocating the file's pages); beside them a plain copy of the host frame's bytes, the memory's own
// pace. Each figure is the median of 5 passes over the same 8 frames.
//
//   zepho_y4m_bench [FOLDER]   (FOLDER for the two scratch clips; default: the
//                               system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu_features.h"
#include "tools/y4m/y4m.h"
#include "tools/y4m/yc_convert.h"

namespace {
constexpr int kFrames = 8;
constexpr int kPitch = 1920;
#ifdef _WIN32
constexpr char kNullDevice[] = "NUL";
#else
constexpr char kNullDevice[] = "/dev/null";
#endif  // zepho-host rounds the pitch up to 16 pixels: 1920 as is

double MedianMsPerFrame(const std::function<void()>& pass) {
    double ms[5];
    for (double& m : ms) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    }
    std::sort(std::begin(ms), std::end(ms));
    return ms[2];
}

// A picture with some of everything: gradients, and noise in the low bits.
std::vector<std::uint8_t> TestPlanes(const Y4mFormat& format, int f) {
    std::vector<std::uint8_t> planes(format.FrameBytes());
    const std::size_t samples = format.FrameBytes() / format.SampleBytes();
    unsigned noise = 12345u + unsigned(f);
    for (std::size_t i = 0; i < samples; ++i) {
        noise = noise * 1103515245u + 12345u;
        const int s = int((i * 7 + (noise >> 16) % 16) % (SampleMax(format.bits) + 1u));
        PutSample(planes.data(), i, format.SampleBytes(), s);
    }
    return planes;
}

struct Row {
    std::string name;
    double ms[2];
};

bool Fail(const std::string& problem) {
    std::fprintf(stderr, "zepho_y4m_bench: %s\n", problem.c_str());
    return false;
}

// Fills column `column` of the rows for one format; false on a file error.
bool BenchFormat(const std::string& header, const std::string& path, int column, std::vector<Row>& rows) {
    Y4mFormat format;
    if (!ParseY4mHeader(header, format).empty()) return Fail("bad header " + header);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f) frames.push_back(TestPlanes(format, f));
    std::vector<YcPixel> pixels(std::size_t(kPitch) * format.height), copy(pixels.size());
    std::vector<std::uint8_t> planes(format.FrameBytes());
    std::size_t row = 0;
    auto put = [&](const std::string& name, double ms) {
        if (rows.size() <= row) rows.push_back({name, {0, 0}});
        rows[row++].ms[column] = ms;
    };

    bool ok = true;
    put("write to a new file", MedianMsPerFrame([&] {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ok = ok && out && WriteY4mHeader(out, format);
        for (const auto& frame : frames) ok = ok && WriteY4mFrame(out, format, frame);
        ok = out && std::fclose(out) == 0 && ok;
    }));
    // The same without the file system's part: to the null device.
    put("write to the null device", MedianMsPerFrame([&] {
        std::FILE* out = std::fopen(kNullDevice, "wb");
        ok = ok && out && WriteY4mHeader(out, format);
        for (const auto& frame : frames) ok = ok && WriteY4mFrame(out, format, frame);
        ok = out && std::fclose(out) == 0 && ok;
    }));
    put("read", MedianMsPerFrame([&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        Y4mFormat read;
        std::string error;
        ok = ok && in && ReadY4mHeader(in, read).empty();
        for (int f = 0; f < kFrames; ++f) ok = ok && ReadY4mFrame(in, read, planes, error) == 1;
        if (in) std::fclose(in);
    }));
    if (!ok) return Fail("cannot write and read back " + path);
    std::remove(path.c_str());

    std::vector<YcPath> paths;
    for (const YcPath& path : kYcPaths)
        if (PathRuns(path.needs, CpuFeatures())) paths.push_back(path);
    for (const YcPath& path : paths)
        put(std::string("PlanesToYc ") + path.name, MedianMsPerFrame([&] {
                for (const auto& frame : frames) path.kernels.planes_to_yc(format, frame, pixels.data(), kPitch);
            }));
    for (const YcPath& path : paths)
        put(std::string("YcToPlanes ") + path.name, MedianMsPerFrame([&] {
                for (int f = 0; f < kFrames; ++f) path.kernels.yc_to_planes(format, pixels.data(), kPitch, planes);
            }));
    put("copy of the host frame", MedianMsPerFrame([&] {
        for (int f = 0; f < kFrames; ++f) std::memcpy(copy.data(), pixels.data(), pixels.size() * sizeof(YcPixel));
    }));
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::string path = (folder / "zepho_y4m_bench.y4m").string();
    std::vector<Row> rows;
    if (!BenchFormat("YUV4MPEG2 W1920 H1080 F25:1 Ip A1:1 C420jpeg", path, 0, rows) ||
        !BenchFormat("YUV4MPEG2 W1920 H1080 F25:1 Ip A1:1 C420p10", path, 1, rows))
        return 1;
    std::printf("1920x1080 4:2:0, ms per frame (median of 5 passes of %d frames)\n", kFrames);
    std::printf("%-26s %10s %10s\n", "", "8-bit", "10-bit");
    for (const Row& row : rows) std::printf("%-26s %10.3f %10.3f\n", row.name.c_str(), row.ms[0], row.ms[1]);
    const YcPath& best = WidestPath(kYcPaths, CpuFeatures());
    const auto cost = [&](int column) {
        double sum = 0;
        for (const Row& row : rows)
            if (row.name == "read" || row.name == "write to the null device" ||
                row.name == std::string("PlanesToYc ") + best.name ||
                row.name == std::string("YcToPlanes ") + best.name)
                sum += row.ms[column];
        return sum;
    };
    // What zepho-host spends outside the filter on a frame, writing to a pipe.
    std::printf("%-26s %10.3f %10.3f\n", (std::string("read, ") + best.name + ", write to null").c_str(), cost(0),
                cost(1));
    return 0;
}
