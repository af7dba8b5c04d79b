#include "model/canopy/canopy_spectra.h"

#include <cmath>
#include <numbers>

#include "model/canopy/canopy_view.h"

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

}  // namespace

CanopySpectra computeCanopySpectra(const SampleArray& R, const SampleArray& T, const SampleArray& soil,
                                   const CanopyParameters& p, const CanopySettings& settings) {
    CanopyView view = canopyView(p, settings);
    CanopySpectra out;
    out.tss = view.structure.tss, out.too = view.structure.too, out.tsstoo = view.hotSpot.sunAndViewGap;
    out.fCover = coverFromNadir(view.frequencies, p.leafAreaIndex);
    double fd = p.diffuseFraction;
    for (int i = 0; i < kSampleCount; ++i) {
        CanopyAtWavelength at = canopyAtWavelength(view, R[i], T[i], soil[i]);
        const LayerOptics& layer = at.layer;
        const CanopyOverSoil& over = at.over;
        out.rso[i] = at.rso, out.rdo[i] = layer.rdo, out.rsd[i] = layer.rsd, out.rdd[i] = layer.rdd;
        out.tsd[i] = layer.tsd, out.tdd[i] = layer.tdd, out.tdo[i] = layer.tdo;
        out.rsot[i] = over.rsot, out.rdot[i] = over.rdot, out.rsdt[i] = over.rsdt, out.rddt[i] = over.rddt;
        out.rtoc[i] = canopyReading(view, over, CanopyReading::rtoc);
        out.albedo[i] = fd * over.rddt + (1 - fd) * over.rsdt;
        out.absorptance[i] = fd * over.absorbedDiffuse + (1 - fd) * over.absorbedDirect;
    }
    out.absorbedPar = parAverage(out.absorptance);
    return out;
}

}  // namespace foliara
