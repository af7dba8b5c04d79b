#include "ui/fit_choice.h"

#include <vector>

#include "data/coefficient_set.h"
#include "settings/fit_settings_from.h"

namespace ui {

foliara::FitSettings fitSettingsOf(const FitChoice& choice, const foliara::LeafParameters& values) {
    // The dialog's boxes as the options they stand for, read by the settings layer.
    foliara::OptionRecord options;
    std::vector<std::string> free;
    for (std::size_t k = 0; k < foliara::kParameterCount; ++k)
        if (choice.free[k]) free.emplace_back(foliara::kParameterTable[k].field);
    options.set(foliara::Option::Free, free);
    options.set(foliara::Option::Use, std::string(choice.useReflectance && choice.useTransmittance ? "RT"
                                                  : choice.useReflectance                          ? "R"
                                                                                                   : "T"));
    options.set(foliara::Option::Exclude, choice.exclude);
    // The box says the bounds, whatever the set would take without it.
    options.set(foliara::Option::Bounds, std::string(choice.physicalBounds ? "physical" : "valid"));
    // The calibrated set's spectra hold for its cell diameter, and carry its
    // model error, prior and bounds.
    foliara::FitStart start =
        foliara::fitStartOf(choice.calibratedSet ? foliara::calibratedSet().calibration : foliara::SetCalibration{});
    start.values = values;
    return foliara::fitSettingsFrom(options, start);
}

const foliara::CoefficientSpectra& fitCoefficients(const FitChoice& choice, const foliara::CoefficientSpectra& window) {
    return choice.calibratedSet ? foliara::calibratedSet().spectra : window;
}

}  // namespace ui
