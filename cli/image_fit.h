#pragma once
// fit --image: a cube of reflectance (and a cube of transmittance) fitted
// pixel by pixel into a parameter map, a tile at a time on every core.
//
// The map has a band for each free parameter, <name>_se, rmse_R and/or
// rmse_T, and status (report/pixel_status.h), the cube's georeference and
// the fit's settings as metadata. A pixel that is masked or has no value
// is NaN with status "no data"; one whose values no reflectance has, or
// too few for the free parameters, is NaN with status "refused"; neither
// stops the others. The map is written beside its target and put in place
// only once whole.

#include <string>

#include "data/coefficient_spectra.h"
#include "data/raster.h"
#include "data/spectra_sources.h"
#include "inversion/fit_settings.h"
#include "model/field_units.h"

namespace foliara::cli {

struct ImageFitRequest {
    std::string cube;
    std::string transmittance;  // a cube of the same bands and size, or ""
    std::string mask;           // 0 where a pixel is left out, or ""
    std::string output;
    std::string bands;  // --bands for a cube that does not say its wavelengths
    double scale = 0;   // what stored values are divided by; 0: the cube's own
    int threads = 0;
    bool quiet = false;
    ContentUnits units = ContentUnits::Model;
    SpectraSources spectra;  // for the map's metadata
};

void fitImage(const ImageFitRequest& request, const FitSettings& settings,
              const CoefficientSpectra& coefficients);

}  // namespace foliara::cli
