#pragma once
// fit --canopy: canopies' measured reflectance fitted for their leaves and
// canopy, one row a spectrum.

#include <string>
#include <vector>

#include "data/measured_spectrum_reader.h"
#include "data/spectra_sources.h"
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

void fitCanopies(const CanopyFitRequest& request, const CoefficientSpectra& coefficients,
                 const FitStart& start);

}  // namespace foliara::cli
