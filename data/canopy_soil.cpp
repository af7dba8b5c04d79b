/*
 * Makes the soil spectrum under a canopy from the default tables or a measured one. canopySoil and
 * brightenedSoil apply the brightness and then pass the result through one check against
 * reflectance above 1; soilsToMix returns unscaled spectra and leaves both to its caller.
 */
#include "data/canopy_soil.h"

#include "data/soil_file.h"
#include "data/tables/soil_tables.h"
#include "model/canopy/soil_mix.h"
#include "model/error.h"
#include "model/leaf_parameters.h"

namespace foliara {
namespace {

SampleArray noBrighterThanWhite(const SampleArray& soil, double brightness) {
    for (int i = 0; i < kSampleCount; ++i)
        if (soil[i] > 1)
            throw Error(ErrorKind::Refused, "soilBrightness = " + generalText(brightness) +
                                                " makes the soil's reflectance " + generalText(soil[i]) + " at " +
                                                std::to_string(wavelengthOf(i)) + " nm, above 1");
    return soil;
}

}  // namespace

SampleArray brightenedSoil(SampleArray soil, const CanopyParameters& canopy) {
    for (double& value : soil) value *= canopy.soilBrightness;
    return noBrighterThanWhite(soil, canopy.soilBrightness);
}

SampleArray canopySoil(const std::string& file, const CanopyParameters& canopy) {
    if (!file.empty()) return brightenedSoil(readSoilSpectrum(file), canopy);
    return noBrighterThanWhite(mixedSoil(drySoilTable, wetSoilTable, canopy.soilBrightness, canopy.soilMoisture),
                               canopy.soilBrightness);
}

std::pair<SampleArray, SampleArray> soilsToMix(const std::string& file) {
    if (file.empty()) return {drySoilTable, wetSoilTable};
    SampleArray soil = readSoilSpectrum(file);
    return {soil, soil};
}

}  // namespace foliara
