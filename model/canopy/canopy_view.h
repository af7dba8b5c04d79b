#pragma once
// The canopy as one view sees it: what computeCanopySpectra works out once
// per canopy (the geometry of its leaf angles, the layer's gaps, the hot
// spot), so that the reflectance in the view direction costs only the
// closed form at each wavelength asked for. A fit asks it at its bands'
// samples alone, many times over.

#include "model/canopy/canopy_parameters.h"
#include "model/canopy/four_stream_layer.h"
#include "model/canopy/hot_spot.h"
#include "model/canopy/soil_coupling.h"

namespace foliara {

struct CanopyView {
    LeafAngleFrequencies frequencies;
    CanopyGeometry geometry;
    LayerStructure structure;
    HotSpotTerms hotSpot;
    // The single scattering's factor of the leaf's w = sob rho + sof tau,
    // L times the integral of the joint gap probability: the same at every
    // wavelength.
    double singleScattering;
    double diffuseFraction;
};

// The parameters must pass canopyRefusal (asserted).
CanopyView canopyView(const CanopyParameters& parameters, const CanopySettings& settings = {});

// The layer's fluxes at one wavelength, and the layer over a soil of
// reflectance rs there.
struct CanopyAtWavelength {
    LayerOptics layer;
    double rso;
    CanopyOverSoil over;
};
CanopyAtWavelength canopyAtWavelength(const CanopyView& view, double rho, double tau, double rs);

// What a sensor above the canopy reads: rsot under a direct sun, or rtoc =
// diffuseFraction rdot + (1 - diffuseFraction) rsot under the sky's share
// of diffuse light.
enum class CanopyReading { rtoc, rsot };

inline double canopyReading(const CanopyView& view, const CanopyOverSoil& over, CanopyReading reading) {
    if (reading == CanopyReading::rsot) return over.rsot;
    return view.diffuseFraction * over.rdot + (1 - view.diffuseFraction) * over.rsot;
}

}  // namespace foliara
