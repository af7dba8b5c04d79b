#pragma once
// A band's name as products write it, for matching names from different
// sources: lower case, and a run of digits without its leading zeros
// ("B04" and "b4" are "b4", "B8A" is "b8a").

#include <string>
#include <string_view>

namespace foliara {

std::string bandKey(std::string_view name);

}  // namespace foliara
