#pragma once
// The refusal of a leaf parameter's name that is none, with the name the
// user probably meant.

#include <string>
#include <string_view>

namespace foliara {

// 'unknown parameter "chlorophyllContnt" (did you mean chlorophyllContent?)',
// or with the list of every parameter when none is near; noun in place of
// "parameter" where the input calls them otherwise (the fields of a table).
std::string unknownParameterText(std::string_view typed, std::string_view noun = "parameter");

}  // namespace foliara
