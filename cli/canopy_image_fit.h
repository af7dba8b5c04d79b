#pragma once
// fit --canopy --image: a cube of canopy reflectance (rtoc or rsot) fitted
// pixel by pixel into a map (cli/cube_fit.h) under one sun and view.
//
// The map has a band for each free parameter and its <name>_se, the
// canopy's contents canopyChlorophyllContent and canopyWaterContent with
// theirs, rmse and status, the cube's georeference and the fit's settings
// as metadata.

#include "cli/cube_fit.h"
#include "data/spectra_sources.h"
#include "model/absorption_coefficients.h"
#include "settings/fit_settings_from.h"
#include "settings/option_record.h"

namespace foliara::cli {

struct CanopyImageFitRequest : CubeFitInputs {
    OptionRecord options;    // the fit's and the canopy's options as given
    SpectraSources sources;  // the coefficients, for the map's metadata
};

void fitCanopyImage(const CanopyImageFitRequest& request, const CoefficientSpectra& coefficients,
                    const FitStart& start);

}  // namespace foliara::cli
