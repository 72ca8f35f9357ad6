// ProcessFrame under Wine: the built zepho.auf loaded as the host loads it
// and called through the per-frame entry of its table, beside each path of the core
// linked into this program and the load/store pass, at each frame size and
// strength of frame_bench.h, interleaved (median of 9 rounds of about 20 ms
// per path). Builds for 32-bit and 64-bit Windows alike.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/correction/frame_bench.h"
#include "bench/interleaved_timing.h"
#include "correction/column_gain_table.h"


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
        results.ms.push_back(InterleavedMedianMs(
            results.paths.size(), [&](std::size_t p) { RunPath(results.paths[p], frame); }, 20));
    }
    PrintBenchTable(results);
    FreeLibrary(module);
    return 0;
}
