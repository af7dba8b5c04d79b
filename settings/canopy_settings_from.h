#pragma once
// From a front end's options to a canopy: the model's settings that are no
// numbers (--leaf-angles, --hot-spot-rule), the canopy's parameters by name
// beside the leaf's, and the model's refusal of a canopy in words every front
// end shares.

#include <optional>
#include <string>
#include <string_view>

#include "model/canopy/canopy_parameters.h"
#include "settings/option_record.h"

namespace foliara {

// LeafAngles (ellipsoidal, default, or two-parameter) and HotSpotRule
// (accurate, default, or 20-step); throws OptionError.
CanopySettings canopySettingsFrom(const OptionRecord& options);

// Soil's file, or "" for the default soil.
std::string soilFileFrom(const OptionRecord& options);

// Sets the canopy parameter of that name (any case) and returns true; false
// where the name is none of the canopy's, so that the front end tries the leaf's.
bool setCanopyParameter(std::string_view name, double value, CanopyParameters& canopy);

// The first canopy parameter, in table order, outside its valid range:
// "leafAreaIndex = 12 is outside its range 0 to 10".
std::optional<std::string> firstCanopyRangeViolation(const CanopyParameters& canopy,
                                                     const CanopySettings& settings);

// "solarZenith = 90 is not below 90 degrees: the sun at the horizon or below
// it crosses an infinite path of leaves", and the like for each rule.
std::string canopyRefusalText(const CanopyRefusal& refusal);

}  // namespace foliara
