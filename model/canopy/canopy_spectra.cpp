#include "model/canopy/canopy_spectra.h"

#include <cmath>
#include <numbers>

#include "model/canopy/canopy_view.h"
#include "model/vector_clones.h"

namespace foliara {

LeafAngleFrequencies leafAngleFrequencies(const CanopyParameters& p, LeafAngleFamily family) {
    return family == LeafAngleFamily::ellipsoidal ? ellipsoidalFrequencies(p.averageLeafAngle)
                                                  : twoParameterFrequencies(p.leafAngleA, p.leafAngleB);
}

namespace {

// 1 - exp(-ko L) with ko at nadir: there a leaf of inclination theta
// projects cos(theta) of its area whatever its azimuth.
double coverFromNadir(const LeafAngleFrequencies& frequencies, double leafAreaIndex) {
    double ko = 0;
    for (int k = 0; k < kLeafAngleClassCount; ++k)
        ko += frequencies[k] * std::cos(kLeafAngleCentres[k] * std::numbers::pi / 180);
    return -std::expm1(-ko * leafAreaIndex);
}

// The absorbed share of PAR: the leaves' absorptance averaged over 400 to
// 700 nm by the trapezoidal rule on the 5 nm samples, as for a flat
// spectrum of incident photons (the samples 0 to 60).
double parAverage(const SampleArray& absorptance) {
    constexpr int last = (700 - kFirstWavelength) / kWavelengthStep;
    double sum = 0.5 * (absorptance[0] + absorptance[last]);
    for (int i = 1; i < last; ++i) sum += absorptance[i];
    return sum / last;
}

// The terms of the single scattering (w = sob rho + sof tau times L times
// the integral of the joint gap), and the diffuse share.
struct SampleFactors {
    double sob, sof, singleScattering, diffuseFraction;
};

[[gnu::always_inline]] inline void overSoilAt(int i, SampleFactors f, const SampleArray& R, const SampleArray& T,
                                              const SampleArray& soil, const LayerSpectra& layer, CanopySpectra& out) {
    // As canopyAtWavelength computes it, to the last bit.
    double rso = (f.sob * R[i] + f.sof * T[i]) * f.singleScattering + layer.rsod[i];
    LayerOptics at{layer.rdd[i], layer.tdd[i], layer.rsd[i], layer.tsd[i], layer.rdo[i], layer.tdo[i], layer.rsod[i]};
    CanopyOverSoil over = canopyOverSoil({at, rso, out.tss, out.too, out.tsstoo}, soil[i]);
    double fd = f.diffuseFraction;
    out.rso[i] = rso, out.rdo[i] = at.rdo, out.rsd[i] = at.rsd, out.rdd[i] = at.rdd;
    out.tsd[i] = at.tsd, out.tdd[i] = at.tdd, out.tdo[i] = at.tdo;
    out.rsot[i] = over.rsot, out.rdot[i] = over.rdot, out.rsdt[i] = over.rsdt, out.rddt[i] = over.rddt;
    out.rtoc[i] = fd * over.rdot + (1 - fd) * over.rsot;  // as canopyReading
    out.albedo[i] = fd * over.rddt + (1 - fd) * over.rsdt;
    out.absorptance[i] = fd * over.absorbedDiffuse + (1 - fd) * over.absorbedDirect;
}

// The layer over the soil at every sample, on whole vectors of samples
// (plain arithmetic: the lanes give the doubles a scalar loop would).
FOLIARA_VECTOR_CLONES
void overSoil(SampleFactors f, const SampleArray& R, const SampleArray& T, const SampleArray& soil,
              const LayerSpectra& layer, CanopySpectra& out) {
    constexpr int lanes = 4, whole = kSampleCount / lanes * lanes;
    for (int start = 0; start < whole; start += lanes) {
#pragma omp simd
        for (int i = start; i < start + lanes; ++i) overSoilAt(i, f, R, T, soil, layer, out);
    }
    for (int i = whole; i < kSampleCount; ++i) overSoilAt(i, f, R, T, soil, layer, out);
}

}  // namespace

CanopySpectra computeCanopySpectra(const SampleArray& R, const SampleArray& T, const SampleArray& soil,
                                   const CanopyParameters& p, const CanopySettings& settings) {
    CanopyView view = canopyView(p, settings);
    CanopySpectra out;
    out.tss = view.structure.tss, out.too = view.structure.too, out.tsstoo = view.hotSpot.sunAndViewGap;
    out.fCover = coverFromNadir(view.frequencies, p.leafAreaIndex);
    LayerSpectra layer;
    layerSpectra(view.geometry, view.structure, R, T, layer);
    overSoil({view.geometry.sob, view.geometry.sof, view.singleScattering, p.diffuseFraction}, R, T, soil, layer, out);
    out.absorbedPar = parAverage(out.absorptance);
    return out;
}

}  // namespace foliara
