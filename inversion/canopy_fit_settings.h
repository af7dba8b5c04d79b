#pragma once
// What a fit of a canopy's reflectance estimates: free parameters among the
// leaf's and the canopy's, the values of the fixed ones (the sun and the
// view where the spectrum was measured, the soil's spectra), which model
// quantity the measurement is, and where each free parameter is sought.
// Typed values, as FitSettings are for a leaf; the front ends read them.

#include <array>
#include <cstddef>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/canopy/canopy_parameters.h"
#include "model/canopy/canopy_view.h"

namespace foliara {

using CanopyBounds = std::array<ParameterBounds, kCanopyParameterCount>;

CanopyBounds canopyValidRanges();
CanopyBounds canopyPhysicalDomains();

struct CanopyFitSettings {
    // The leaf's part: its free flags, values and bounds, the excluded
    // windows; R is what is measured (use), and neither the surface
    // reflectance nor the model's error of a single leaf applies.
    FitSettings leaf = defaultLeafSettings();
    std::array<bool, kCanopyParameterCount> canopyFree = defaultCanopyFree();
    CanopyParameters canopyValues;
    CanopyBounds canopyBounds = canopyValidRanges();
    CanopySettings model;
    CanopyReading reading = CanopyReading::rtoc;
    // The soil's dry and wet spectra, mixed by soilMoisture and scaled by
    // soilBrightness.
    SampleArray drySoil{}, wetSoil{};

    // A canopy's reflectance tells of its leaves' chlorophyll, water and dry
    // matter; their structure is held at its values.
    static FitSettings defaultLeafSettings();
    // The canopy table's freeByDefault: leaf area, mean leaf angle, soil brightness.
    static std::array<bool, kCanopyParameterCount> defaultCanopyFree();

    void setCanopyFixed(std::size_t k, double value) {
        canopyFree[k] = false;
        canopyValues.*kCanopyParameterTable[k].member = value;
    }
};

// One unknown of a canopy fit: a row of the leaf's table or of the canopy's.
struct CanopyUnknown {
    bool canopy;
    std::size_t index;
    bool operator==(const CanopyUnknown&) const = default;
};

// The free parameters in order: the leaf's in its table's order, then the
// canopy's in theirs. With the two-parameter leaf angles the mean leaf
// angle is no parameter of the model and is left out; with the ellipsoid,
// the two terms.
std::vector<CanopyUnknown> canopyUnknowns(const CanopyFitSettings& settings);

// Why settings are refused, as data: the rule, the parameter and what it
// concerns; each front end words it.
struct CanopyFitSettingsError : Error {
    explicit CanopyFitSettingsError(FitRule r)
        : Error(ErrorKind::Refused, "the canopy fit's settings were refused"), rule(r) {}
    FitRule rule;
    // FixedOutsideBounds, BoundsReversed, BoundsOutsideDomain: the unknown
    // (canopy or leaf row) and what it concerns.
    CanopyUnknown parameter{false, kNoParameter};
    double value = 0;
    ParameterBounds bounds{0, 0};
};

// Refuses settings that cannot give an answer: nothing free, a fixed
// canopy value outside its bounds or bounds reversed or outside the
// domain (the leaf's part as validateSettings does, with FitSettingsError),
// and fixed values the canopy model refuses (canopyRefusal: a zenith of 90
// or more, |a| + |b| above 1), thrown as CanopyModelError.
struct CanopyModelError : Error {
    explicit CanopyModelError(const CanopyRefusal& r)
        : Error(ErrorKind::Refused, "the canopy's parameters were refused"), refusal(r) {}
    CanopyRefusal refusal;
};
void validateCanopySettings(const CanopyFitSettings& settings);

}  // namespace foliara
