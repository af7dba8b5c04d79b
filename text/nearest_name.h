#pragma once
// The name a user probably meant: for "did you mean ...?" after an unknown
// option or parameter name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foliara {

// Edits (insertions, deletions, substitutions, swaps of two neighbours)
// between two names, letters compared without regard to case.
std::size_t nameDistance(std::string_view typed, std::string_view name);

// The one candidate that typed begins (three letters or more), else the
// candidate fewest edits from typed when it is close enough to be a slip (at
// most one edit in three letters); the first of equals.
std::optional<std::string> nearestName(std::string_view typed, const std::vector<std::string>& candidates);

}  // namespace foliara
