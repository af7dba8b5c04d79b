#pragma once
// The settings of a canopy fit from a record of options: Free, Fix, Bounds
// and Exclude name the leaf's parameters and the canopy's alike, Use says
// which canopy quantity was measured (rtoc or rsot), LeafAngles and
// HotSpotRule the model's settings. The soil's spectra are the caller's.

#include <string>

#include "inversion/canopy_fit_settings.h"
#include "settings/fit_settings_from.h"
#include "settings/option_record.h"

namespace foliara {

// Throws OptionError for an option it cannot read, and FitSettingsError,
// CanopyFitSettingsError or CanopyModelError for settings that cannot give
// an answer (validateCanopySettings).
CanopyFitSettings canopyFitSettingsFrom(const OptionRecord& options, const FitStart& start,
                                        const SampleArray& drySoil, const SampleArray& wetSoil);

// The refusal of canopy fit settings, in words that name no front end's
// option: "leafAreaIndex's bounds 4 to 2 are reversed".
std::string canopyFitRefusalText(const CanopyFitSettingsError& error);

}  // namespace foliara
