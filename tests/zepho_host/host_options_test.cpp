// zepho-host's command line: what each form sets, and the message of each
// kind of mistake.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/zepho_host/host_options.h"

namespace {
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Returns ParseCommandLine's message, and the tests treat an empty one as success. The first test
// reuses one Options for every parse and still expects fresh values such as start 0 and automatic
// false, so the parser must reset what a new line leaves unset.
std::string Parse(const std::string& line, Options& o) {
    const std::vector<std::string> args = Words(line);
    return ParseCommandLine(args, o);
}

TEST(HostOptions, WhatEachFormSets) {
    Options o;
    ASSERT_EQ(Parse("z.auf in.y4m out.y4m", o), "");
    EXPECT_EQ(o.plugin, "z.auf");
    EXPECT_EQ(o.input, "in.y4m");
    EXPECT_EQ(o.output, "out.y4m");
    // With no --strength the value stays -1, outside the accepted 0 to 256.
    EXPECT_EQ(o.strength, -1);
    EXPECT_FALSE(o.search);
    EXPECT_EQ(o.search_timeout, 600);
    EXPECT_EQ(o.read_ahead_mib, 512);

    // Strength 0 is the low end of the accepted range. "-" is accepted for both input and output,
    // although "z same same" is refused as overwriting.
    ASSERT_EQ(Parse("--strength 0 --search 300,-100,5@7 --gains g.bin --gains-csv g.csv --search-timeout 9 "
                    "--read-ahead 0 z.auf - -", o), "");
    EXPECT_EQ(o.strength, 0);
    EXPECT_TRUE(o.search && o.typed);
    // LAST may be negative and smaller than FIRST. The parser keeps both as given.
    EXPECT_EQ(o.first, 300);
    EXPECT_EQ(o.last, -100);
    EXPECT_EQ(o.frames, 5);
    EXPECT_EQ(o.start, 7);
    EXPECT_EQ(o.gains, "g.bin");
    EXPECT_EQ(o.gains_csv, "g.csv");
    EXPECT_EQ(o.search_timeout, 9);
    EXPECT_EQ(o.read_ahead_mib, 0);
    EXPECT_EQ(o.input, "-");
    EXPECT_EQ(o.output, "-");

    // "defaults" turns the search on without typed values. START falls back to 0 although the
    // previous parse set 7.
    ASSERT_EQ(Parse("--search defaults z.auf a b", o), "");
    EXPECT_TRUE(o.search);
    EXPECT_FALSE(o.typed);
    EXPECT_EQ(o.start, 0);

    // auto: the values are typed, once the host has chosen them.
    ASSERT_EQ(Parse("--search auto --gains-csv g.csv z.auf a b", o), "");
    // auto counts as typed, and --gains-csv may come along with it.
    EXPECT_TRUE(o.search && o.typed && o.automatic);
    EXPECT_EQ(o.start, 0);
    EXPECT_EQ(o.gains_csv, "g.csv");
    // A typed range after auto must clear automatic.
    ASSERT_EQ(Parse("--search 1,2,3 z.auf a b", o), "");
    EXPECT_FALSE(o.automatic);

    ASSERT_EQ(Parse("--info z.auf", o), "");
    EXPECT_TRUE(o.info);
    // Options are also read after the positionals.
    ASSERT_EQ(Parse("z.auf --help", o), "");
    EXPECT_TRUE(o.help);
}

TEST(HostOptions, EveryMistakeIsNamed) {
    struct Case {
        const char* line;
        const char* message;  // the start of the expected message
    } cases[] = {
        {"--strength 257 z a b", "strength '257' is not a number from 0 to 256"},
        {"--strength -1 z a b", "strength '-1'"},
        {"--strength 12x z a b", "strength '12x'"},
        {"--strength z a b", "strength 'z' is not a number"},
        {"--strength", "option --strength needs a value"},
        {"--search 1,2 z a b", "search '1,2' is not"},
        {"--search 1,2,3,4 z a b", "search '1,2,3,4' is not"},
        {"--search 1,,3 z a b", "search '1,,3' is not"},
        {"--search 1,2,99999999999 z a b", "search '1,2,99999999999' is not"},
        {"--search defaults@-1 z a b", "search 'defaults@-1'"},
        {"--search defaults@ z a b", "search 'defaults@'"},
        {"--search defaults --search defaults z a b", "--search is given twice"},
        {"--search auto --search 1,2,3 z a b", "--search is given twice"},
        {"--search auto@5 z a b", "search 'auto@5' is not auto, FIRST,LAST,FRAMES[@START] or defaults[@START]"},
        {"--search Auto z a b", "search 'Auto' is not"},
        {"--search auto,1,2 z a b", "search 'auto,1,2' is not"},
        {"--search-timeout 0 z a b", "search timeout '0'"},
        {"--read-ahead 2000 z a b", "read-ahead '2000'"},
        {"--fast z a b", "unknown option --fast"},
        {"z a", "give PLUGIN, INPUT and OUTPUT"},
        {"z a b c", "give PLUGIN, INPUT and OUTPUT"},
        {"--info z a", "--info takes the plug-in only"},
        {"z same same", "the output same would overwrite"},
        {"--gains out z in out", "the output out would overwrite"},
        {"--gains in z in out", "the gain block in would overwrite"},
    };
    // Each case gets a fresh Options, so a mistake can never hide behind state left from an
    // earlier line.
    for (const Case& c : cases) {
        Options o;
        const std::string error = Parse(c.line, o);
        // rfind at position 0 is a prefix test. Only the start of each message is pinned, so the
        // wording after it may grow freely.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.line << "\n  gave: " << error;
    }
}
}  // namespace
