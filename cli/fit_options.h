#pragma once
// The options that say what a fit estimates and from which samples, shared
// by fit and by plot --fit: --use, --free and --exclude; the fixed values of
// --fix; and the words of the engine's refusals in terms of these options.

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "inversion/fit_settings.h"

namespace foliara::cli {

struct FitChoiceOptions {
    std::string use;
    std::string free;
    std::string exclude;
};

// Adds the three options to command; suffix ends each help text.
void addFitChoiceOptions(CLI::App& command, FitChoiceOptions& options, const std::string& suffix = "");

// Applies the options given; throws UsageError naming the option and the bad text.
void applyFitChoice(const FitChoiceOptions& options, FitSettings& settings);

// --fix NAME=VALUE: parameter NAME keeps VALUE; throws UsageError.
void applyFixedValue(std::string_view setting, FitSettings& settings);

// How the command gives the fixed parameters their values ("--fix" for fit,
// "--set" for plot), named where a fixed value is refused.
struct RefusalTerms {
    std::string_view valueOption = "--fix";
};

// The engine's refusal in the words of the command line.
std::string optionRefusal(const FitSettingsError& error, const RefusalTerms& terms = {});

}  // namespace foliara::cli
