#pragma once
// A refused option and a refused fit in a front end's words: its names for
// the options and its way of writing what it was given. The command line
// and Python word the same refusals from one place; the window, which
// speaks in sentences and in two languages, has its own (ui/).

#include <string>
#include <string_view>

#include "inversion/fit_settings.h"
#include "settings/option_error.h"
#include "settings/option_table.h"

namespace foliara {

struct FrontEndWords {
    OptionWords names;  // "--free" on the command line, "free" in Python
    // An option with what it was given: --exclude 1340 / exclude="1340".
    std::string (*givenValue)(std::string_view name, std::string_view given, bool asText);
    // A fixed value: --fix leafThickness=0.5 / fixed={'leafThickness': 0.5}.
    std::string (*fixedValue)(std::string_view name, std::string_view field, double value);
    // A window: 1460:1340 / (1460, 1340).
    std::string (*window)(WavelengthWindow window);
    // What widens the bounds to the physical domain: --no-range-check / check_ranges=False.
    std::string_view rangeCheckOff;
    // The structure prior's two choices as given: none and set / None and "set".
    std::string_view noPrior = "none", setPrior = "set";
};

// "<option given>: <reason>".
std::string optionRefusal(const OptionError& error, const FrontEndWords& words);

// The fit engine's refusal of settings or of a spectrum.
std::string fitRefusal(const FitSettingsError& error, const FrontEndWords& words);

}  // namespace foliara
