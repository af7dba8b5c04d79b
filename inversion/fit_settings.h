#pragma once
// What a fit estimates and from which samples: the free parameters and the
// values of the fixed ones, R, T or both, excluded wavelength windows, and
// whether the bounds are the parameters' valid ranges or the model's wider
// physical domain.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/leaf_parameters.h"

namespace foliara {

inline constexpr std::size_t kParameterCount = kParameterTable.size();

enum class FitQuantities {
    Available,      // R and T where the spectrum has them
    Reflectance,    // R only
    Transmittance,  // T only
    Both,           // R and T; a spectrum without both is refused
};

// A closed window of wavelengths in nm whose samples the fit leaves out.
struct WavelengthWindow {
    double first;
    double last;

    bool operator==(const WavelengthWindow&) const = default;
};

struct FitSettings {
    // In table order: all but cellDiameter, which multiplies every absorption
    // term (a = D * (...)) and so cannot be told apart from the six of them.
    std::array<bool, kParameterCount> free = {false, true, true, true, true,
                                              true,  true, true, true};
    // The fixed parameters keep these values; the free ones ignore them.
    LeafParameters values;
    FitQuantities use = FitQuantities::Available;
    std::vector<WavelengthWindow> exclude;
    // True: the bounds are the valid ranges. False: the physical domain
    // (parameterBounds below), for leaves outside the usual ranges.
    bool checkRanges = true;

    bool operator==(const FitSettings&) const = default;
};

// A refused setting or a spectrum that the settings cannot fit.
struct FitSettingsError {
    std::string message;
};

struct ParameterBounds {
    double lower;
    double upper;  // may be +infinity
};

// The range of parameter k (table order), or its physical domain: positive
// cell diameter and air-space determinant up to 1, at least one layer,
// non-negative contents and absorptions, no upper bound beyond that.
ParameterBounds parameterBounds(std::size_t k, bool checkRanges);

// Refuses settings that cannot give an answer: no free parameter, a fixed
// value outside its bounds, cellDiameter free with all six absorption terms,
// a window whose ends are reversed. Throws FitSettingsError.
void validateSettings(const FitSettings& settings);

// Front-end helpers; each throws FitSettingsError naming the bad text.
// "airSpaceDeterminant,leafThickness": exactly these free, the rest fixed.
void applyFreeList(std::string_view names, FitSettings& settings);
// "chlorophyllContent=250": fixed at that value.
void applyFixedValue(std::string_view setting, FitSettings& settings);
// "1340:1460,1790:1960"
std::vector<WavelengthWindow> parseWindows(std::string_view text);
// "R", "T" or "RT" (any case).
FitQuantities parseQuantities(std::string_view text);

}  // namespace foliara
