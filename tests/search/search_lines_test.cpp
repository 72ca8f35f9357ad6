// The lines a search reads, worked out by hand: ordered, then kept within
// the frame; nothing where no line of the frame is left.
#include "search/search_lines.h"

#include <gtest/gtest.h>

namespace {
TEST(SearchLines, OrderedThenKeptWithinTheFrame) {
    struct Case {
        std::int32_t first, last, height;
        std::int32_t want_first, want_count;
    };
    const Case kCases[] = {
        {16, 463, 480, 16, 448},
        {300, 100, 480, 100, 201},  // swapped
        {7, 7, 480, 7, 1},          // one line
        {-5, 1000, 480, 0, 480},    // beyond both edges
        {16, -7, 10, 0, 10},        // swapped and beyond both edges: all of a short frame
        {-10, -1, 480, 0, 0},       // wholly above
        {480, 600, 480, 0, 0},      // wholly below
        {0, 0, 0, 0, 0},            // a frame without lines
    };
    for (const Case& c : kCases) {
        const SearchLines lines = LinesToSearch(c.first, c.last, c.height);
        EXPECT_EQ(lines.first, c.want_first) << c.first << ".." << c.last << " of " << c.height;
        EXPECT_EQ(lines.count, c.want_count) << c.first << ".." << c.last << " of " << c.height;
    }
}
}  // namespace
