#pragma once
// A comma-separated list as users type it in an option ("water,protein",
// "chlorophyllContent, waterContent", "1340:1460,1790:1960"): its items in
// order, each without the blanks around it, the empty ones left out.

#include <string_view>
#include <vector>

namespace foliara {

// The items point into text. blanks are the characters trimmed from each
// end of an item.
std::vector<std::string_view> listItems(std::string_view text, std::string_view blanks = " \t");

}  // namespace foliara
