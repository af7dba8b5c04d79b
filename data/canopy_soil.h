#pragma once
// The soil a canopy stands on, as every front end makes it: the default soil
// (data/tables/soil_tables.h) mixed by soilMoisture and scaled by
// soilBrightness, or a measured soil (a file, data/soil_file.h, or the
// caller's spectrum on the grid) scaled by soilBrightness. A soil that the
// scaling makes brighter than white is refused (Error, Refused) naming the
// brightness, the reflectance and the wavelength.

#include <string>
#include <utility>

#include "model/canopy/canopy_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

// The default soil for an empty file name, else the file's soil.
SampleArray canopySoil(const std::string& file, const CanopyParameters& canopy);

// A measured soil on the grid, scaled by soilBrightness.
SampleArray brightenedSoil(SampleArray soil, const CanopyParameters& canopy);

// The dry and wet spectra a canopy fit mixes by soilMoisture and scales by
// soilBrightness: the default soil's for an empty file name, else the file's
// twice (a measured soil has no moisture to mix).
std::pair<SampleArray, SampleArray> soilsToMix(const std::string& file);

}  // namespace foliara
