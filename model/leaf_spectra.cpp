/*
 * Fills a leaf's wavelength and three optical arrays in one pass over the grid, each sample
 * computed from its own index alone: sample 210 is stored as 1450 nm.
 */
#include "model/leaf_spectra.h"

#include "model/leaf_optics.h"

namespace foliara {

LeafSpectra computeLeafSpectra(const LeafParameters& parameters, const CoefficientSpectra& spectra) {
    LeafSpectra result;
    for (int i = 0; i < kSampleCount; ++i) {
        LeafOptics optics = computeLeafOptics(parameters, spectra, i);
        result.wavelength[i] = wavelengthOf(i);
        result.infiniteReflectance[i] = optics.infiniteReflectance;
        result.reflectance[i] = optics.reflectance;
        result.transmittance[i] = optics.transmittance;
    }
    return result;
}

}  // namespace foliara
