#pragma once
// A list as a sentence says it: "a", "a and b", "a, b and c".

#include <string>
#include <vector>

namespace foliara {

std::string spokenList(const std::vector<std::string>& items);

}  // namespace foliara
