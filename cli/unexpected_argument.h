#pragma once
// The message for arguments a command does not take, with the option or
// parameter the user probably meant.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace foliara::cli {

// 'unknown option "--sett" (did you mean --set?)', 'unknown option
// "--chlorophyllContent" (did you mean --set chlorophyllContent=VALUE?)',
// 'unknown command "rn" (did you mean run?)' or 'unexpected argument "x"'.
// extras: what CLI11 left over, in order; scope: the command parsed, or the
// program when none was named, and then commands holds the command names.
std::string unexpectedArgumentText(const std::vector<std::string>& extras, const CLI::App& scope,
                                   const std::vector<std::string>& commands);

}  // namespace foliara::cli
