#pragma once
// text/: numbers, lists, names and quoting as users and files write them, on
// the standard library alone, beneath every other folder: the number rules
// below, the items of a comma-separated list (list_items.h), the name a user
// probably meant (nearest_name.h), a user's text quoted for a message
// (quoted_input.h) and trimmed (trimmed_text.h).
//
// Numbers as users and files write them. Two rules are in use, each where it
// has always been: the readers of files read a word as "%lf" does, and the
// options that take a number within a setting (--fix NAME=VALUE, the ends of
// a wavelength window) take a finite decimal number only. Which words each
// accepts is part of the interface: a word one refuses stays refused.

#include <string_view>

namespace foliara {

// Parses one number as "%lf" would read a whole word: optional sign, digits
// with an optional point, optional exponent, or inf/nan; "1e999" is infinite.
// False for anything else. The value is the double that strtod gives in the
// C locale, whatever the process locale.
bool parseNumber(std::string_view word, double& value);

// Parses a finite decimal number, blanks (spaces, tabs) around it and a
// leading "+" allowed: no inf or nan, no hexadecimal, nothing beyond the
// range of a double. False for anything else.
bool parseFiniteDecimal(std::string_view text, double& value);

}  // namespace foliara
