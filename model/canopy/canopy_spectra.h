#pragma once
// model/canopy/: a canopy of leaves over a soil as pure computation, on the
// model's leaf spectra and the standard library alone. computeCanopySpectra
// below is its front door.
//
// Notation: as in four_stream_layer.h and soil_coupling.h; rtoc the
// canopy's reflectance in the view direction under the given share of
// diffuse light.

#include "model/canopy/canopy_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

// The spectra are left unset by construction: computeCanopySpectra writes
// every sample, and clearing some 50 kB first would cost a tenth of its time.
struct CanopySpectra {
    // The layer over a black soil.
    SampleArray rso, rdo, rsd, rdd, tsd, tdd, tdo;
    // Over the soil.
    SampleArray rsot, rdot, rsdt, rddt, rtoc;
    // The share of the incident light the canopy reflects into the whole sky
    // (blue-sky albedo: diffuseFraction rddt + (1 - diffuseFraction) rsdt),
    // and the share its leaves absorb.
    SampleArray albedo, absorptance;
    // Of no wavelength.
    double tss = 0, too = 0, tsstoo = 0;
    double fCover = 0;       // the ground covered by leaves seen from nadir: 1 - too there
    double absorbedPar = 0;  // the leaves' share of the incident photons of 400 to 700 nm
};

// The canopy of leaves of reflectance R and transmittance T (any coefficient
// set's, on the model's grid) over a soil of reflectance soil. The
// parameters must pass canopyRefusal (asserted): the front ends check first.
// Pure: reads its arguments only.
CanopySpectra computeCanopySpectra(const SampleArray& R, const SampleArray& T, const SampleArray& soil,
                                   const CanopyParameters& parameters, const CanopySettings& settings = {});

// The leaf angle classes' shares of the canopy's family.
LeafAngleFrequencies leafAngleFrequencies(const CanopyParameters& parameters, LeafAngleFamily family);

}  // namespace foliara
