#pragma once
// What the Fit dialog asks for and the main window keeps from one opening
// to the next.

#include <array>
#include <string>

#include "inversion/fit_settings.h"
#include "model/leaf_parameters.h"

namespace ui {

struct FitChoice {
    std::string path;  // the measured spectrum's file; "" when none is chosen
    std::array<bool, foliara::kParameterCount> free = foliara::FitSettings{}.free;
    bool useReflectance = true;
    bool useTransmittance = true;
    bool percent = false;  // the file's values are percentages
    std::string exclude;  // "1340:1460,1790:1960"; "" leaves out nothing
    // The free parameters are sought in the model's physical domain rather
    // than in their valid ranges, for leaves beyond the usual ones.
    bool physicalBounds = false;
    // The fit uses the calibrated set shipped with FOLIARA (its spectra,
    // cell diameter and model error) instead of the window's coefficients.
    bool calibratedSet = false;
};

// The coefficients of a fit of the choice: the calibrated set's, or
// `window` (the window's own).
const foliara::CoefficientSpectra& fitCoefficients(const FitChoice& choice, const foliara::CoefficientSpectra& window);

// The settings of a fit of the choice, the fixed parameters at their values
// in `values`, through the settings layer. Throws foliara::OptionError for a
// refused window text and foliara::FitSettingsError for settings that cannot
// give an answer.
foliara::FitSettings fitSettingsOf(const FitChoice& choice, const foliara::LeafParameters& values);

}  // namespace ui
