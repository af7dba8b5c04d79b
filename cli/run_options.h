#pragma once
// The options shared by the commands that run a simulation: parameters
// (--set NAME=VALUE), coefficient files and range checking.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "data/coefficient_files.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {

// A usage error or a refused value: exit status 2.
struct UsageError {
    std::string message;
};

struct RunOptions {
    std::vector<std::string> settings;  // NAME=VALUE
    std::string coefficientDirectory;
    CoefficientPaths paths;
    std::vector<std::string> givenPaths;  // which single-file options were given
    bool quiet = false;
    bool noRangeCheck = false;

    // Filled by resolve().
    LeafParameters parameters;
    bool useBuiltinSpectra = true;
};

// Adds --set, --coefficients, the five file options, --quiet and --no-range-check.
void addRunOptions(CLI::App& command, RunOptions& options, bool withSettings = true);

// Applies the settings and coefficient options; throws UsageError.
void resolve(RunOptions& options);

// resolve() for the named command; on a usage error prints it, sets *status
// to kExitUsage and returns false.
bool resolveOrReport(RunOptions& options, const char* command, int* status);

// Parses "NAME=VALUE" into the record; throws UsageError.
void applySetting(const std::string& setting, LeafParameters& parameters);

}  // namespace foliara::cli
