/*
 * Declares the options that simulating commands share and turns their texts into leaf parameters
 * and coefficient sources. Parsing only stores what was given; resolve() then interprets it in a
 * fixed order, units before settings and the directory before single files. Only after resolve()
 * can options.parameters and options.spectra be used, by loadSpectra() here or by a command's own
 * run.
 */
#include "cli/run_options.h"

#include <algorithm>

#include "cli/console_observer.h"
#include "data/unknown_parameter.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

std::string flagOf(const SpectrumInfo& info) { return "--" + std::string(info.name); }

}  // namespace

bool givenFile(const RunOptions& options, const SpectrumInfo& spectrum) {
    // Compares addresses, not names, so the stored pointers and the argument must both point into
    // kSpectrumTable.
    return std::any_of(options.givenFiles.begin(), options.givenFiles.end(),
                       [&spectrum](const auto& given) { return given.first == &spectrum; });
}

CoefficientSpectra loadSpectra(const RunOptions& options) {
    // The observer gathers the loader's messages, which become the error's text if loading fails.
    ConsoleObserver observer(options.quiet);
    CoefficientSpectra spectra;
    if (!foliara::loadSpectra(options.spectra, spectra, observer)) throw FileError{observer.messages};
    return spectra;
}

UnitsHints commandLineUnitsHints() { return {"--units field", "--units model"}; }

std::string unitsHelp() {
    return "The units of the contents given and written: model (default: chlorophyll mg/m², water, "
           "lignin-cellulose and nitrogen g/m²) or field (chlorophyll µg/cm², the others g/cm², water "
           "also cm of water; 1 µg/cm² = 10 mg/m², 1 g/cm² = 10,000 g/m²)";
}

// Applies one NAME=VALUE. The parameter is assigned in the last statement, so a refused setting
// leaves the leaf unchanged.
void applySetting(const std::string& setting, LeafParameters& parameters, ContentUnits units, bool checked) {
    // Splits at the first "=": cellDiameter=40 gives the name cellDiameter and the text 40, and
    // any later "=" stays in the text.
    auto equals = setting.find('=');
    if (equals == std::string::npos)
        throw UsageError{"--set " + setting + ": expected NAME=VALUE"};
    std::string name = setting.substr(0, equals);
    std::string text = setting.substr(equals + 1);
    const ParameterInfo* info = findParameter(name);
    if (!info)
        throw UsageError{"--set " + setting + ": " + unknownParameterText(name)};
    double value;
    if (!parseNumber(text, value))
        throw UsageError{"--set " + setting + ": " + quotedInput(text) + " is not a number"};
    // The entry's position in the table is its parameter index, which holds because
    // findParameter() points into that table.
    const auto k = static_cast<std::size_t>(info - kParameterTable.data());
    if (checked)
        if (auto implausible = implausibleContent(k, value, units, commandLineUnitsHints()))
            throw UsageError{"--set " + *implausible};
    // Stores the value in model units whatever was typed: with field units, a chlorophyll of 40
    // µg/cm² becomes 400 mg/m².
    parameters.*info->member = modelValue(k, value, units);
}

// CLI11 keeps references to options, so it must outlive the parsing of command. Without
// withSettings the command has no --set.
void addRunOptions(CLI::App& command, RunOptions& options, bool withSettings) {
    if (withSettings)
        command.add_option("--set", options.settings,
                           "Set a leaf parameter, NAME=VALUE (NAME is a field such as "
                           "cellDiameter); may be repeated")
            ->type_name("NAME=VALUE");
    command.add_option("--coefficients", options.coefficientDirectory,
                       "Read the coefficient files " + defaultFileList() + " from DIR (with a "
                       "calibration's cell_diameter.dat and model_error.csv where DIR has them); "
                       "'calibrated': the calibrated set shipped with FOLIARA (./calibrated for a "
                       "folder of that name)")
        ->type_name("DIR");
    for (const SpectrumInfo& file : kSpectrumTable) {
        command.add_option_function<std::string>(
            flagOf(file),
            [&options, &file](const std::string& path) { options.givenFiles.emplace_back(&file, path); },
            "Read the " + std::string(file.description) +
                " F in place of that one spectrum of the built-in tables or of --coefficients")
            ->type_name("F");
    }
    command.add_flag("-q,--quiet", options.quiet, "Print only errors");
    command.add_flag("--no-range-check", options.noRangeCheck,
                     "Accept parameter values outside their valid ranges, and contents that no leaf holds");
    command.add_option(std::string(kCommandLineFlags[optionIndex(Option::Units)]), options.unitsName, unitsHelp())
        ->type_name("model|field");
}

void resolve(RunOptions& options) {
    // Read here as the settings layer reads it for fit and calibrate: run
    // and batch start without that layer.
    if (!options.unitsName.empty()) {
        // The units come before the settings because they decide how each --set value is checked
        // and converted.
        auto units = unitsNamed(options.unitsName);
        if (!units) throw UsageError{"--units " + quotedInput(options.unitsName) + ": " + unitsChoiceText()};
        options.units = *units;
    }
    // Settings apply in the order given, so for a repeated name the last value wins.
    for (const std::string& setting : options.settings)
        applySetting(setting, options.parameters, options.units, !options.noRangeCheck);
    // Ranges are checked once on the finished leaf, defaults included, whereas the plausibility of
    // a content is checked setting by setting.
    if (!options.noRangeCheck)
        if (auto violation = firstRangeViolation(options.parameters))
            throw UsageError{*violation + " (--no-range-check accepts it)"};

    // Starts from the default sources, which remain in use when neither --coefficients nor a
    // single file is given.
    options.spectra = {};
    // Only the bare name selects the shipped set; ./calibrated differs as text and is read as a
    // directory below.
    if (options.coefficientDirectory == kCalibratedSetName) {
        options.spectra.base = SpectraBase::Calibrated;
        options.calibration = calibratedSet().calibration;
    } else if (!options.coefficientDirectory.empty()) {
        // Tables refused for their units stop here, before the directory's calibration and paths
        // are taken over.
        if (auto refusal = fieldUnitTablesRefusal(options.coefficientDirectory))
            throw UsageError{"--coefficients " + *refusal};
        options.calibration = readSetCalibration(options.coefficientDirectory);
        options.spectra.files = coefficientPathsIn(options.coefficientDirectory);
    }
    // Runs after the directory so that a single file replaces just its own spectrum: with
    // --coefficients cf and one such file, the other paths still come from cf. If a spectrum is
    // named twice, the last file counts.
    for (const auto& [spectrum, path] : options.givenFiles) {
        if (path.empty()) throw UsageError{flagOf(*spectrum) + " \"\": name a file"};
        options.spectra.files.*spectrum->path = path;
    }
}

}  // namespace foliara::cli
