#pragma once
// A cube of measured values fitted pixel by pixel into a map, a tile at a
// time on every core: what the leaf's and the canopy's image fits share.
//
// The cube's bands are matched to wavelengths (its own, or --bands), its
// stored values divided by the scale, and a mask or the cube's no-data
// leave pixels out. A pixel that is left out or has no value is NaN with
// status "no data"; one whose values no reflectance has, or that the fit's
// settings refuse (too few values for the free parameters), is NaN with
// status "refused"; neither stops the others. The map is written beside
// its target and put in place only once whole.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/raster.h"
#include "inversion/spectrum_fit.h"
#include "model/measured_spectrum.h"

namespace foliara::cli {

struct CubeFitInputs {
    std::string cube;
    std::string transmittance;  // a cube of the same bands and size, or ""
    std::string mask;           // 0 where a pixel is left out, or ""
    std::string angles;         // a raster of the same size read beside the cube, or ""
    std::string output;
    std::string bands;  // --bands for a cube that does not say its wavelengths
    double scale = 0;   // what stored values are divided by; 0: the cube's own
    int threads = 0;
    bool quiet = false;
};

// The map's bands before its status band, and its metadata.
struct MapContent {
    std::vector<RasterBand> bands;
    std::vector<std::pair<std::string, std::string>> metadata;
};

// A band of the map: its name and unit.
RasterBand mapBand(std::string name, std::string unit);

// Why a pixel's fit refused it, for the map's status and the message.
struct PixelRefusal {
    std::string reason;
};

// One pixel's fit: fills the row's values (one a band of MapContent) and
// returns its status (NoData leaves the row NaN); throws FitSettingsError
// or PixelRefusal where the pixel is refused. `angles` holds the pixel's
// values of the angles raster, or is nullptr without one. Called from
// several threads at once.
using PixelFit = std::function<FitStatus(const MeasuredSpectrum& spectrum, const float* angles, float* row)>;

void fitCube(const CubeFitInputs& inputs, const MapContent& content, const PixelFit& fitPixel);

}  // namespace foliara::cli
