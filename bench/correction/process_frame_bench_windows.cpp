// ProcessFrame under Wine: the built zepho.auf loaded as the host loads it
// and called through the per-frame entry of its table, beside each path of the core
// linked into this program and the load/store pass, at each frame size and
// strength of frame_bench.h. Builds for 32-bit and 64-bit Windows alike.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/correction/frame_bench.h"
#include "correction/column_gain_table.h"

namespace {
double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Milliseconds per frame of each path on one frame: the median of 9
// rounds, each of which times every path in turn over enough frames to
// last about 20 ms, so that a busy spell of the machine falls on all paths
// alike rather than on one.
std::vector<double> MsPerFrame(const std::vector<BenchPath>& paths, BenchFrame& frame) {
    constexpr int kRounds = 9;
    std::vector<int> frames;
    for (const BenchPath& path : paths) {
        RunPath(path, frame);  // warm-up, and the time of one frame
        const double start = Seconds();
        RunPath(path, frame);
        frames.push_back(std::max(1, int(0.02 / std::max(Seconds() - start, 1e-6))));
    }
    std::vector<std::vector<double>> ms(paths.size());
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const double start = Seconds();
            for (int i = 0; i < frames[p]; ++i) RunPath(paths[p], frame);
            ms[p].push_back((Seconds() - start) * 1e3 / frames[p]);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& runs : ms) {
        std::sort(runs.begin(), runs.end());
        medians.push_back(runs[kRounds / 2]);
    }
    return medians;
}
}  // namespace

int main() {
    HMODULE module = LoadLibraryA("zepho.auf");
    auto get_filter_table =
        module ? reinterpret_cast<FilterTable* (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "GetFilterTable")))
               : nullptr;
    if (!get_filter_table) {
        std::fprintf(stderr, "cannot load zepho.auf from the current folder\n");
        return 1;
    }
    FilterTable* dll_table = get_filter_table();

    BenchResults results;
    results.paths = CoreBenchPaths();
    results.paths.insert(results.paths.end() - 1, BenchPath{"zepho.auf", dll_table->process_frame, ~0u});
    for (const BenchCase& c : BenchCases()) {
        // The DLL has a gain table of its own: give it the core's gains. Its
        // entry reads the strength through the table it is handed, the
        // frame's, as it would read the host's track values.
        BenchFrame frame(c);
        std::memcpy(dll_table->extra_data, ColumnGainTable.data(), sizeof(ColumnGainTable));
        results.ms.push_back(MsPerFrame(results.paths, frame));
    }
    PrintBenchTable(results);
    FreeLibrary(module);
    return 0;
}
