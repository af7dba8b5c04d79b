#pragma once
// The options shared by the commands that run a simulation: parameters
// (--set NAME=VALUE), coefficient files and range checking.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/option_words.h"
#include "data/coefficient_files.h"
#include "data/coefficient_set.h"
#include "data/spectra_sources.h"
#include "model/field_units.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {

struct RunOptions {
    std::vector<std::string> settings;  // NAME=VALUE
    std::string coefficientDirectory;
    // The single-file options given (--water F): the spectrum and F.
    std::vector<std::pair<const SpectrumInfo*, std::string>> givenFiles;
    bool quiet = false;
    bool noRangeCheck = false;
    std::string unitsName;  // --units as given

    // Filled by resolve(): the units of the values given and written, and
    // the parameters in model units.
    ContentUnits units = ContentUnits::Model;
    LeafParameters parameters;
    // The built-in tables or the shipped set, each spectrum a file names
    // replaced by it: those of the options, then the folder's.
    SpectraSources spectra;
    // What the coefficient folder (or the shipped set) adds to its spectra:
    // the cell diameter they were calibrated with, the model's error.
    SetCalibration calibration;
};

// Adds --set, --coefficients, the five file options, --quiet, --no-range-check and --units.
void addRunOptions(CLI::App& command, RunOptions& options, bool withSettings = true);

// Applies the settings and coefficient options; throws UsageError.
void resolve(RunOptions& options);

// The coefficient spectra the options name; throws FileError with the
// messages of every file that could not be read.
CoefficientSpectra loadSpectra(const RunOptions& options);

// Whether the option of the spectrum (--water for water) was given.
bool givenFile(const RunOptions& options, const SpectrumInfo& spectrum);

// Parses "NAME=VALUE", its value in `units`, into the record in model
// units; throws UsageError, for a content no leaf holds too where checked.
void applySetting(const std::string& setting, LeafParameters& parameters,
                  ContentUnits units = ContentUnits::Model, bool checked = false);

// --units's help, which every command that takes it shares.
std::string unitsHelp();

// The hints of the command line's units options: --units field, --units model.
UnitsHints commandLineUnitsHints();

}  // namespace foliara::cli
