#pragma once
// fit --canopy: canopies' measured reflectance fitted for their leaves and
// canopy, one row a spectrum.

#include <string>
#include <vector>

#include "data/measured_spectrum_reader.h"
#include "data/spectra_sources.h"
#include "inversion/canopy_fit_settings.h"
#include "settings/option_record.h"

#include "model/absorption_coefficients.h"
#include "settings/fit_settings_from.h"

namespace foliara::cli {

struct CanopyFitRequest {
    std::vector<std::string> spectra;  // -m files
    std::string output = "-";
    std::string format;
    OptionRecord options;  // the fit's and the canopy's options as given
    SpectrumReadOptions read;
    int threads = 0;
    bool quiet = false;
    SpectraSources sources;  // the coefficients, for the provenance
};

// The canopy fit's settings from the fit's and the canopy's options, with
// the soil they name; throws UsageError worded for the command line.
CanopyFitSettings canopyFitSettingsOf(const OptionRecord& options, const FitStart& start);

// What a canopy fit's output says of its settings: the quantity read and
// the leaf-angle family.
std::vector<std::pair<std::string, std::string>> canopyFitAttributes(const CanopyFitSettings& settings);

void fitCanopies(const CanopyFitRequest& request, const CoefficientSpectra& coefficients,
                 const FitStart& start);

}  // namespace foliara::cli
