/*
 * Runs listItems over a table of texts, each with its own set of blank characters: the text is
 * split at commas, and the items must come back in order, trimmed, without empty ones.
 */
#include "text/list_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foliara {
namespace {

TEST(ListItems, TheItemsInOrderWithoutBlanksAroundThemOrEmptyOnes) {
    struct Case {
        std::string text;
        // Only these characters are trimmed: with " " alone, the tab before water stays in its
        // item.
        std::string blanks;
        std::vector<std::string_view> items;
    } cases[] = {
        {"water,protein", " \t", {"water", "protein"}},
        {" water , \tprotein\t", " \t", {"water", "protein"}},
        {"1340:1460,,1790:1960,", " \t", {"1340:1460", "1790:1960"}},
        {",, ,\t", " \t", {}},
        {"", " \t", {}},
        {"leaf thickness", " \t", {"leaf thickness"}},  // a blank inside stays
        {"\twater, protein ", " ", {"\twater", "protein"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listItems(c.text, c.blanks), c.items) << '"' << c.text << '"';
}

}  // namespace
}  // namespace foliara
