/*
 * Parses zepho-host's arguments into Options with no side effects. Options that take a value
 * consume the next argument; every other word is kept as a positional name and checked afterwards
 * for count, emptiness and clashes between files. ParseInt bounds every number, and ParseSearch
 * splits the --search value into its auto, defaults or FIRST,LAST,FRAMES forms, the last two with
 * an optional @START. Each problem comes back as a message rather than an exception, and help
 * returns at once with an empty message.
 */
#include "tools/zepho_host/host_options.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

const char* const kUsage =
    "usage: zepho-host [--strength S]\n"
    "                  [--search auto | --search FIRST,LAST,FRAMES[@START] | --search defaults[@START]]\n"
    "                  [--gains FILE] [--gains-csv FILE] [--search-timeout SECONDS] [--read-ahead MIB]\n"
    "                  PLUGIN INPUT.y4m OUTPUT.y4m\n"
    "       zepho-host --info PLUGIN\n"
    "INPUT and OUTPUT may be '-' for standard input and output. With --search, --gains saves the\n"
    "8192-byte gain block after the search; without, it loads the block before the first frame.\n"
    "--search auto looks at the clip first and chooses the lines, the frames and the start itself,\n"
    "or refuses (exit code 6, no output) where no range can tell the stripes from the picture.\n";

namespace {
// A whole decimal int, optionally signed, within [low, high].
bool ParseInt(const std::string& text, long long low, long long high, int& value) {
    // Eleven characters hold a sign and the ten digits of any int; an empty text is refused here
    // because strtoll would read it as 0 with nothing left over.
    if (text.empty() || text.size() > 11) return false;
    // Only digits, with one sign in front, pass, so the leading spaces strtoll would skip are
    // refused; a lone "-" passes here, but strtoll consumes nothing, and the end check refuses it.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && (text[i] == '-' || text[i] == '+'))) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || v < low || v > high) return false;
    // The bounds every caller passes lie within int, so the cast keeps the value.
    value = int(v);
    return true;
}

bool ParseSearch(const std::string& text, Options& o) {
    if (text == "auto") {
        o.search = o.typed = o.automatic = true;  // the values are typed once chosen
        return true;
    }
    std::string values = text;
    // The start after '@' is taken first: for "defaults@5" start becomes 5 and "defaults" is what
    // remains.
    const std::size_t at = text.find('@');
    if (at != std::string::npos) {
        if (!ParseInt(text.substr(at + 1), 0, INT32_MAX, o.start)) return false;
        values = text.substr(0, at);
    }
    o.search = true;
    // defaults leaves typed false, so the dialog's offered values are kept.
    if (values == "defaults") return true;
    // c2 is npos when either comma is missing: "1,2" fails here, while "1,2,3,4" leaves "3,4" as
    // the frames, which ParseInt refuses.
    const std::size_t c1 = values.find(','), c2 = c1 == std::string::npos ? c1 : values.find(',', c1 + 1);
    if (c2 == std::string::npos) return false;
    o.typed = true;
    return ParseInt(values.substr(0, c1), INT32_MIN, INT32_MAX, o.first) &&
           ParseInt(values.substr(c1 + 1, c2 - c1 - 1), INT32_MIN, INT32_MAX, o.last) &&
           ParseInt(values.substr(c2 + 1), INT32_MIN, INT32_MAX, o.frames);
}
}  // namespace

std::string ParseCommandLine(std::span<const std::string> args, Options& o) {
    // Starting from the defaults means a reused Options keeps nothing from an earlier parse.
    o = Options{};
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string v;
        // value() consumes the next argument, so that text, even one beginning with "--", is never
        // taken for an option.
        auto value = [&] {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        const bool takes_value = arg == "--strength" || arg == "--search" || arg == "--gains" ||
                                 arg == "--gains-csv" || arg == "--search-timeout" || arg == "--read-ahead";
        // The missing value is checked before any option is handled, so "--gains" as the last word
        // reports that with the usage.
        if (takes_value && !value()) return "option " + arg + " needs a value\n" + kUsage;
        if (arg == "--info") {
            o.info = true;
        } else if (arg == "--strength") {
            if (!ParseInt(v, 0, 256, o.strength)) return "strength '" + v + "' is not a number from 0 to 256";
        } else if (arg == "--search") {
            // o.search set by an earlier --search refuses a second one.
            if (o.search) return "--search is given twice";
            if (!ParseSearch(v, o))
                return "search '" + v + "' is not auto, FIRST,LAST,FRAMES[@START] or defaults[@START]";
        } else if (arg == "--gains") {
            o.gains = v;
        } else if (arg == "--gains-csv") {
            o.gains_csv = v;
        } else if (arg == "--search-timeout") {
            if (!ParseInt(v, 1, 86400, o.search_timeout))
                return "search timeout '" + v + "' is not a number of seconds from 1 to 86400";
        } else if (arg == "--read-ahead") {
            if (!ParseInt(v, 0, 1536, o.read_ahead_mib)) return "read-ahead '" + v + "' is not a number of MiB from 0 to 1536";
        } else if (arg == "-h" || arg == "--help") {
            o.help = true;
            // Help ends parsing with an empty message, so later arguments, bad ones included, are
            // not checked.
            return "";
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return "unknown option " + arg + "\n" + kUsage;
        } else {
            positional.push_back(arg);
        }
    }
    // --info wants only the plug-in; otherwise the plug-in, the input and the output, in that
    // order.
    const std::size_t wanted = o.info ? 1 : 3;
    if (positional.size() != wanted)
        return std::string(o.info ? "--info takes the plug-in only" : "give PLUGIN, INPUT and OUTPUT") + "\n" + kUsage;
    for (const std::string& p : positional)
        if (p.empty()) return "an empty file name\n" + std::string(kUsage);
    o.plugin = positional[0];
    if (!o.info) o.input = positional[1], o.output = positional[2];
    // "-" is exempt because standard output is no file that could be overwritten; paths are
    // compared as text.
    if (!o.info && o.output != "-" && (o.output == o.input || o.output == o.gains || o.output == o.gains_csv))
        return "the output " + o.output + " would overwrite an input or another output";
    // The gain block is read or saved under its own name, so it must not be the input or the CSV
    // table; its clash with the output is refused above.
    if (!o.gains.empty() && (o.gains == o.input || o.gains == o.gains_csv))
        return "the gain block " + o.gains + " would overwrite another file of this run";
    return "";
}
