#pragma once
// batch --image: a raster of parameter maps simulated pixel by pixel into a
// cube of reflectance (and one of transmittance), in the model's 421
// wavelengths or a band set, with the maps' georeference: for simulation
// studies, and to check an inversion end to end.
//
// The maps are found by their bands' descriptions (a parameter's name); the
// other parameters keep their --set values. The bands of a fitted map that
// are no parameter (<name>_se, rmse_R, rmse_T, status) are skipped, so that
// a map of fit --image is simulated again as it is. A pixel where a map
// has no value is NaN in every band.

#include <string>

#include "data/coefficient_spectra.h"
#include "model/field_units.h"
#include "model/leaf_parameters.h"

namespace foliara::cli {

struct ImageBatchRequest {
    std::string maps;
    std::string output;         // reflectance
    std::string transmittance;  // or ""
    std::string bands;          // --bands, or "" for the 421 wavelengths
    LeafParameters defaults;    // of the parameters without a map
    bool checkRanges = true;
    ContentUnits units = ContentUnits::Model;
    int threads = 0;
    bool quiet = false;
};

void simulateImage(const ImageBatchRequest& request, const CoefficientSpectra& coefficients);

}  // namespace foliara::cli
