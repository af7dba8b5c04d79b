/*
 * Declares the options that choose what a fit estimates, and merges the recorded choices with the
 * run options into the fit's settings.
 */
#include "cli/fit_options.h"

namespace foliara::cli {

void addFitChoiceOptions(CLI::App& command, OptionRecorder& options, const std::string& suffix) {
    options.text(command, Option::Use, "Fit reflectance, transmittance or both (default: what the spectrum has); with --canopy "
                 "rtoc or rsot, the canopy quantity the reflectance is" + suffix,
                 "R|T|RT");
    options.text(command, Option::Free,
                 "The parameters to estimate, comma-separated; the others keep their values "
                 "(default: all but cellDiameter)" + suffix,
                 "NAMES");
    options.text(command, Option::Exclude,
                 "Leave out wavelength windows in nm, such as the water bands 1340:1460,1790:1960" + suffix,
                 "RANGES");
}

// options is a copy, so the values set here do not reach the caller's record. The run's range
// check setting is always written, while an empty unitsName leaves the record's units as they
// were.
FitSettings fitSettingsOf(OptionRecord options, const RunOptions& run, const FitStart& start,
                          const FrontEndWords& words) {
    options.set(Option::NoRangeCheck, run.noRangeCheck);
    if (!run.unitsName.empty()) options.set(Option::Units, run.unitsName);
    return worded(words, [&] { return fitSettingsFrom(options, start); });
}

}  // namespace foliara::cli
