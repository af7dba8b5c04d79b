#pragma once
// The options that say what a fit estimates and from which samples, shared
// by fit and by plot --fit: --use, --free and --exclude.

#include <string>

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

// Applies the options given; throws FitSettingsError naming a bad text.
void applyFitChoice(const FitChoiceOptions& options, FitSettings& settings);

}  // namespace foliara::cli
