#pragma once
// Reading one value of a record as the kind an option takes; a value of
// another kind is refused as OptionRule::WrongKind.

#include <string>
#include <vector>

#include "model/field_units.h"
#include "settings/option_record.h"

namespace foliara {

const std::string& textOf(const OptionValue& value, Option option);
// One text, or several (a repeated option).
std::vector<std::string> textsOf(const OptionValue& value, Option option);
// A list of names: a text is split at its commas (blanks around a name
// and empty names dropped), a list is taken as it is.
std::vector<std::string> namesOf(const OptionValue& value, Option option);
// The value as the user wrote it, where it came as a text; else "".
std::string givenText(const OptionValue& value);
// Absent: false.
bool flagOf(const OptionRecord& options, Option option);
double numberOf(const OptionValue& value, Option option);
long long integerOf(const OptionValue& value, Option option);
// Threads: 0 (all cores) or more; absent: 0.
int threadsFrom(const OptionRecord& options);
// An image's scale: a positive number; absent: 0, the image's own.
double scaleFrom(const OptionRecord& options);
// Units: model or field; absent: model.
ContentUnits unitsFrom(const OptionRecord& options);

}  // namespace foliara
