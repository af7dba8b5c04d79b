#pragma once
// fit --image: a cube of reflectance (and a cube of transmittance) fitted
// pixel by pixel into a parameter map (cli/cube_fit.h).
//
// The map has a band for each free parameter, <name>_se, rmse_R and/or
// rmse_T, and status (report/pixel_status.h), the cube's georeference and
// the fit's settings as metadata.

#include <string>

#include "data/coefficient_spectra.h"
#include "cli/cube_fit.h"
#include "data/spectra_sources.h"
#include "inversion/fit_settings.h"
#include "model/field_units.h"

namespace foliara::cli {

struct ImageFitRequest : CubeFitInputs {
    ContentUnits units = ContentUnits::Model;
    SpectraSources spectra;  // for the map's metadata
};

void fitImage(const ImageFitRequest& request, const FitSettings& settings,
              const CoefficientSpectra& coefficients);

}  // namespace foliara::cli
