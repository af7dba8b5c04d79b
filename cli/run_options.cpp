#include "cli/run_options.h"

#include <cstdio>

#include "cli/commands.h"
#include "data/coefficient_file.h"

namespace foliara::cli {
namespace {

struct FileOption {
    const char* flag;
    std::string CoefficientPaths::*path;
    const char* help;
};

constexpr FileOption kFileOptions[] = {
    {"--pigment", &CoefficientPaths::pigment, "pigment (chlorophylls and carotenoids) file"},
    {"--water", &CoefficientPaths::water, "water file"},
    {"--albino", &CoefficientPaths::albino, "albino leaf (trace element) file"},
    {"--ligcell", &CoefficientPaths::ligcell, "lignin and cellulose file"},
    {"--protein", &CoefficientPaths::protein, "protein file"},
};

}  // namespace

void applySetting(const std::string& setting, LeafParameters& parameters) {
    auto equals = setting.find('=');
    if (equals == std::string::npos)
        throw UsageError{"--set " + setting + ": expected NAME=VALUE"};
    std::string name = setting.substr(0, equals);
    std::string text = setting.substr(equals + 1);
    const ParameterInfo* info = findParameter(name);
    if (!info)
        throw UsageError{"--set " + setting + ": unknown parameter \"" + name +
                         "\" (one of " + fieldList() + ")"};
    double value;
    if (!parseNumber(text, value))
        throw UsageError{"--set " + setting + ": \"" + text + "\" is not a number"};
    parameters.*info->member = value;
}

void addRunOptions(CLI::App& command, RunOptions& options, bool withSettings) {
    if (withSettings)
        command.add_option("--set", options.settings,
                           "Set a leaf parameter, NAME=VALUE (NAME is a field such as "
                           "cellDiameter); may be repeated")
            ->type_name("NAME=VALUE");
    command.add_option("--coefficients", options.coefficientDirectory,
                       "Read the five coefficient files pigment.dat, water.dat, albino.dat, "
                       "ligcell.dat and protein.dat from DIR")
        ->type_name("DIR");
    for (const FileOption& file : kFileOptions) {
        command.add_option_function<std::string>(
            file.flag,
            [&options, file](const std::string& path) {
                options.paths.*file.path = path;
                options.givenPaths.push_back(file.flag);
            },
            std::string("Read the ") + file.help + " F instead of the built-in table")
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

    if (!options.coefficientDirectory.empty()) {
        CoefficientPaths inDirectory = coefficientPathsIn(options.coefficientDirectory);
        for (const FileOption& file : kFileOptions) {
            bool given = std::find(options.givenPaths.begin(), options.givenPaths.end(),
                                   std::string(file.flag)) != options.givenPaths.end();
            if (!given) options.paths.*file.path = inDirectory.*file.path;
        }
    }
    options.useBuiltinSpectra = options.coefficientDirectory.empty() && options.givenPaths.empty();
}

bool resolveOrReport(RunOptions& options, const char* command, int* status) {
    try {
        resolve(options);
        return true;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "foliara-cli %s: %s\n", command, e.message.c_str());
        *status = kExitUsage;
        return false;
    }
}

}  // namespace foliara::cli
