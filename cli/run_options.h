#pragma once
// The options shared by the commands that run a simulation: parameters
// (--set NAME=VALUE), coefficient files and range checking.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "data/coefficient_files.h"
#include "data/coefficient_set.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {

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
    bool calibratedSet = false;  // --coefficients calibrated: the shipped set
    // What the coefficient folder (or the shipped set) adds to its spectra:
    // the cell diameter they were calibrated with, the model's error.
    SetCalibration calibration;
};

// Adds --set, --coefficients, the five file options, --quiet and --no-range-check.
void addRunOptions(CLI::App& command, RunOptions& options, bool withSettings = true);

// Applies the settings and coefficient options; throws UsageError.
void resolve(RunOptions& options);

// The coefficient spectra the options name; throws FileError with the
// messages of every file that could not be read.
CoefficientSpectra loadSpectra(const RunOptions& options);

// What a run loads for the options: the built-in tables, the shipped set or the files.
SpectraLoader spectraLoaderOf(const RunOptions& options);

// Parses "NAME=VALUE" into the record; throws UsageError.
void applySetting(const std::string& setting, LeafParameters& parameters);

}  // namespace foliara::cli
