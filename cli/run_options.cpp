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

SpectraLoader spectraLoaderOf(const RunOptions& options) {
    if (!options.calibratedSet) return spectraLoader(options.useBuiltinSpectra, options.paths);
    return [](CoefficientSpectra& spectra, RunObserver&) {
        spectra = calibratedSet().spectra;
        return true;
    };
}

CoefficientSpectra loadSpectra(const RunOptions& options) {
    if (options.calibratedSet) return calibratedSet().spectra;
    ConsoleObserver observer(options.quiet);
    CoefficientSpectra spectra;
    if (!spectraLoader(options.useBuiltinSpectra, options.paths)(spectra, observer))
        throw FileError{observer.messages};
    return spectra;
}

void applySetting(const std::string& setting, LeafParameters& parameters) {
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
    parameters.*info->member = value;
}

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
            [&options, &file](const std::string& path) {
                options.paths.*file.path = path;
                options.givenPaths.push_back(flagOf(file));
            },
            "Read the " + std::string(file.description) + " F instead of the built-in table")
            ->type_name("F");
    }
    command.add_flag("-q,--quiet", options.quiet, "Print only errors");
    command.add_flag("--no-range-check", options.noRangeCheck,
                     "Accept parameter values outside their valid ranges");
}

void resolve(RunOptions& options) {
    for (const std::string& setting : options.settings) applySetting(setting, options.parameters);
    if (!options.noRangeCheck)
        if (auto violation = firstRangeViolation(options.parameters))
            throw UsageError{*violation + " (--no-range-check accepts it)"};

    if (options.coefficientDirectory == kCalibratedSetName) {
        if (!options.givenPaths.empty())
            throw UsageError{"--coefficients calibrated cannot be combined with " + options.givenPaths.front() +
                             ": export the set with tables --set calibrated and replace the file there"};
        options.calibratedSet = true;
        options.useBuiltinSpectra = false;
        options.calibration = calibratedSet().calibration;
        return;
    }
    if (!options.coefficientDirectory.empty()) {
        try {
            options.calibration = readSetCalibration(options.coefficientDirectory);
        } catch (const SetCalibrationError& e) {
            throw UsageError{e.message};
        }
        CoefficientPaths inDirectory = coefficientPathsIn(options.coefficientDirectory);
        for (const SpectrumInfo& file : kSpectrumTable) {
            bool given = std::find(options.givenPaths.begin(), options.givenPaths.end(),
                                   flagOf(file)) != options.givenPaths.end();
            if (!given) options.paths.*file.path = inDirectory.*file.path;
        }
    }
    options.useBuiltinSpectra = options.coefficientDirectory.empty() && options.givenPaths.empty();
}

}  // namespace foliara::cli
