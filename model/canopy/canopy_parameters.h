#pragma once
// The canopy's parameters and the one table that describes them, row for
// row as the leaf's (model/leaf_parameters.h), so that the front ends read
// both alike: `--set leafAreaIndex=3 --set chlorophyllContent=40`.
//
// The defaults: a closed canopy of leaf area index 3 with nearly spherical
// leaf angles (a mean angle of 57 degrees; a = -0.35, b = -0.15 in the
// two-parameter family), a hot spot of 0.05, the sun at 30 degrees, the view
// at nadir, a tenth of the light diffuse, a dry soil of its own brightness.
//
// The soil is soilBrightness * (soilMoisture * wet + (1 - soilMoisture) * dry),
// the dry and wet spectra of the soil in use; the canopy itself takes the
// soil's reflectance as it is.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "model/canopy/leaf_angle_classes.h"
#include "model/canopy/hot_spot.h"
#include "model/leaf_parameters.h"
#include "model/parameter_row.h"

namespace foliara {

struct CanopyParameters {
    double leafAreaIndex = 3;       // m2 m-2, 0..10
    double averageLeafAngle = 57;   // degrees, 10..80 (ellipsoidal leaf angles)
    double leafAngleA = -0.35;      // two-parameter leaf angles, |a| + |b| <= 1
    double leafAngleB = -0.15;
    double hotSpot = 0.05;          // leaf size over canopy height, 0..1
    double solarZenith = 30;        // degrees, 0..80
    double viewZenith = 0;          // degrees, 0..80
    double relativeAzimuth = 0;     // degrees, 0 with the sun behind the observer
    double diffuseFraction = 0.1;   // of the incident light, 0..1
    double soilBrightness = 1;      // 0.5..1.5
    double soilMoisture = 0;        // 0 dry .. 1 wet

    bool operator==(const CanopyParameters&) const = default;
};

using CanopyParameterInfo = ParameterRow<CanopyParameters>;

// The physical domain: a leaf area index and a hot spot that are not
// negative, zeniths below 90 degrees (checked apart, see canopyRefusal: at
// 90 the sun or the view path through the canopy is infinite), any azimuth
// (folded into 0..180), shares in 0..1, a mean leaf angle of the ellipsoid's
// range and each two-parameter term in -1..1.
//
// Free by default: the leaf area index, the mean leaf angle and the soil's
// brightness, the three a canopy's reflectance tells most about; the
// geometry is known where a spectrum is measured.
inline constexpr auto kCanopyParameterTable = std::to_array<CanopyParameterInfo>({
    {"leafAreaIndex", "m2 m-2", "leaf area index", 3, 0, 10, 0, kUnbounded, "%5.2f", &CanopyParameters::leafAreaIndex, true},
    {"averageLeafAngle", "degree", "mean leaf inclination (ellipsoidal)", 57, 10, 80, 0, 90, "%5.1f", &CanopyParameters::averageLeafAngle, true},
    {"leafAngleA", "1", "leaf angle term a (two-parameter)", -0.35, -1, 1, -1, 1, "%5.2f", &CanopyParameters::leafAngleA, false},
    {"leafAngleB", "1", "leaf angle term b (two-parameter)", -0.15, -1, 1, -1, 1, "%5.2f", &CanopyParameters::leafAngleB, false},
    {"hotSpot", "1", "hot spot (leaf size over canopy height)", 0.05, 0, 1, 0, kUnbounded, "%5.3f", &CanopyParameters::hotSpot, false},
    {"solarZenith", "degree", "solar zenith angle", 30, 0, 80, 0, 90, "%5.1f", &CanopyParameters::solarZenith, false},
    {"viewZenith", "degree", "view zenith angle", 0, 0, 80, 0, 90, "%5.1f", &CanopyParameters::viewZenith, false},
    {"relativeAzimuth", "degree", "relative azimuth of sun and view", 0, 0, 360, -kUnbounded, kUnbounded, "%5.1f", &CanopyParameters::relativeAzimuth, false},
    {"diffuseFraction", "1", "diffuse share of the incident light", 0.1, 0, 1, 0, 1, "%5.2f", &CanopyParameters::diffuseFraction, false},
    {"soilBrightness", "1", "soil brightness", 1, 0.5, 1.5, 0, kUnbounded, "%5.2f", &CanopyParameters::soilBrightness, true},
    {"soilMoisture", "1", "soil moisture (share of the wet soil)", 0, 0, 1, 0, 1, "%5.2f", &CanopyParameters::soilMoisture, false},
});

inline constexpr std::size_t kCanopyParameterCount = kCanopyParameterTable.size();
static_assert(sizeof(CanopyParameters) == kCanopyParameterCount * sizeof(double),
              "every field of CanopyParameters has its row in kCanopyParameterTable");

// The record's initial values are the table's defaults, inside the domain.
static_assert(defaultsInDomain(kCanopyParameterTable));

// The model's settings that are no numbers.
struct CanopySettings {
    LeafAngleFamily leafAngles = LeafAngleFamily::ellipsoidal;
    HotSpotIntegration hotSpotIntegration = HotSpotIntegration::accurate;
};

// The canopy table's row of a field name, in any case, or nullptr; a front
// end looks here when findParameter (the leaf's) has none.
const CanopyParameterInfo* findCanopyParameter(std::string_view field);

// "leafAreaIndex, averageLeafAngle, ...": the field names in table order.
std::string canopyFieldList();

// The rules of the physical domain a canopy must keep for the model to
// compute it; a front end words them.
enum class CanopyRule {
    belowDomain,            // value < the row's domainMinimum (a negative leaf area index)
    aboveDomain,            // value > the row's domainMaximum
    zenithAtHorizon,        // a zenith of 90 degrees or more
    leafAngleSumAboveOne,   // |leafAngleA| + |leafAngleB| > 1 (value: the sum)
    notFinite,              // NaN or an infinity
};

struct CanopyRefusal {
    CanopyRule rule;
    const CanopyParameterInfo* parameter;  // the row the value is of
    double value;
};

// The first rule, in table order, the parameters break, or none. The
// two-parameter terms are checked only for that family.
std::optional<CanopyRefusal> canopyRefusal(const CanopyParameters& parameters, const CanopySettings& settings);

}  // namespace foliara
