#pragma once
// The options that say what a fit estimates and from which samples, shared
// by fit and by plot --fit (--use, --free, --exclude), and the step from
// what they were given to the fit's settings through the settings layer,
// its refusals in the words of the command line.

#include <string>

#include <CLI/CLI.hpp>

#include "cli/option_words.h"
#include "cli/run_options.h"
#include "inversion/fit_settings.h"
#include "settings/fit_settings_from.h"

namespace foliara::cli {

// Declares --use, --free and --exclude; suffix ends each help text.
void addFitChoiceOptions(CLI::App& command, OptionRecorder& options, const std::string& suffix = "");

// The settings of the options given and of the run options (--no-range-check);
// throws UsageError worded with `words`.
FitSettings fitSettingsOf(OptionRecord options, const RunOptions& run, const FitStart& start,
                          const FrontEndWords& words);

// The layer's refusals as UsageError in `words`; anything else passes through.
template <typename Call>
auto worded(const FrontEndWords& words, Call&& call) {
    try {
        return call();
    } catch (const OptionError& e) {
        throw UsageError{optionRefusal(e, words)};
    } catch (const FitSettingsError& e) {
        throw UsageError{fitRefusal(e, words)};
    }
}

}  // namespace foliara::cli
