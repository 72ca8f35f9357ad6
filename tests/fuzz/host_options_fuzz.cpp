// The host's command line: the input is split at NUL bytes into arguments.
// Whatever it is, parsing ends with a message or with options that keep
// their ranges, and parsing the same arguments again gives the same.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/zepho_host/host_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += char(data[i]);
    }
    Options o;
    const std::string error = ParseCommandLine(args, o);
    Options again;
    FUZZ_CHECK(ParseCommandLine(args, again) == error);
    if (!error.empty() || o.help) return 0;
    FUZZ_CHECK(!o.plugin.empty());
    FUZZ_CHECK(o.info || (!o.input.empty() && !o.output.empty()));
    FUZZ_CHECK(o.strength == -1 || (o.strength >= 0 && o.strength <= 256));
    FUZZ_CHECK(o.start >= 0);
    FUZZ_CHECK(o.search || !o.typed);
    FUZZ_CHECK(!o.automatic || (o.search && o.typed && o.start == 0));
    FUZZ_CHECK(o.search_timeout >= 1 && o.search_timeout <= 86400);
    FUZZ_CHECK(o.read_ahead_mib >= 0 && o.read_ahead_mib <= 1536);
    FUZZ_CHECK(o.output == "-" || o.info || (o.output != o.input && o.output != o.gains));
    return 0;
}
