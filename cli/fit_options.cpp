#include "cli/fit_options.h"

namespace foliara::cli {

void addFitChoiceOptions(CLI::App& command, FitChoiceOptions& options, const std::string& suffix) {
    command.add_option("--use", options.use,
                       "Fit reflectance, transmittance or both (default: what the spectrum has)" + suffix)
        ->type_name("R|T|RT");
    command.add_option("--free", options.free,
                       "The parameters to estimate, comma-separated; the others keep their values "
                       "(default: all but cellDiameter)" + suffix)
        ->type_name("NAMES");
    command.add_option("--exclude", options.exclude,
                       "Leave out wavelength windows in nm, such as the water bands "
                       "1340:1460,1790:1960" + suffix)
        ->type_name("RANGES");
}

void applyFitChoice(const FitChoiceOptions& options, FitSettings& settings) {
    if (!options.free.empty()) applyFreeList(options.free, settings);
    if (!options.exclude.empty()) settings.exclude = parseWindows(options.exclude);
    if (!options.use.empty()) settings.use = parseQuantities(options.use);
}

}  // namespace foliara::cli
