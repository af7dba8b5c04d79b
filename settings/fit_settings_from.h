#pragma once
// The settings of a fit from a record of options: Free, Fix, Use, Exclude
// and NoRangeCheck, over what the coefficient set brings.

#include <optional>

#include "data/coefficient_set.h"
#include "inversion/fit_settings.h"
#include "model/model_error.h"
#include "model/structure_prior.h"
#include "settings/option_record.h"

namespace foliara {

// What holds before the options are read.
struct FitStart {
    // The fixed parameters' values, unless Fix gives them.
    LeafParameters values;
    // A calibrated set's cell diameter, which its spectra hold for; a
    // value of Fix overrides it.
    std::optional<double> cellDiameter;
    ModelErrorSpectrum modelError;
    // The coefficient set's structure prior (present == false: it carries
    // none), which a fit uses unless Prior says none.
    StructurePrior prior;
    // The set's fits are sought within the physical domain unless Bounds
    // says otherwise; false: within the valid ranges.
    bool physicalBounds = false;
    // Without Use: R and T where the spectrum has them (Python: the arrays given).
    FitQuantities use = FitQuantities::Available;
};

// What a coefficient set's calibration brings to a fit: its cell diameter,
// model error, structure prior and bounds.
FitStart fitStartOf(const SetCalibration& calibration);

// Throws OptionError for an option it cannot read and FitSettingsError for
// settings that cannot give an answer (validateSettings).
FitSettings fitSettingsFrom(const OptionRecord& options, const FitStart& start = {});

// fitSettingsFrom without validateSettings, for a fit whose leaf is one
// part of its unknowns.
FitSettings unvalidatedFitSettingsFrom(const OptionRecord& options, const FitStart& start = {});

// R, T, RT or TR in any case.
FitQuantities quantitiesFrom(const OptionRecord& options, FitQuantities otherwise);

// SurfaceReflectance: free (the default) or a reflectance from 0 to 1, as a
// text or a number.
SurfaceReflectance surfaceFrom(const OptionRecord& options);

// Exclude as windows: a text "1340:1460,1790:1960" or windows as they are.
std::vector<WavelengthWindow> windowsFrom(const OptionRecord& options);

// The table index of a parameter's name, in any case; throws OptionError
// naming the option and the text it came in.
std::size_t parameterIndexOf(std::string_view name, Option option, const std::string& given);

}  // namespace foliara
