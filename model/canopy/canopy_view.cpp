/*
 * Works out once what depends only on angles and leaf area, then evaluates single wavelengths from
 * that stored view. The leaf angle shares feed the geometry, whose ks and ko feed both the gaps
 * and the hot spot, so the order is fixed.
 */
#include "model/canopy/canopy_view.h"

#include <cassert>

#include "model/canopy/canopy_spectra.h"

namespace foliara {

CanopyView canopyView(const CanopyParameters& p, const CanopySettings& settings) {
    assert(!canopyRefusal(p, settings));
    CanopyView view{};
    view.frequencies = leafAngleFrequencies(p, settings.leafAngles);
    view.geometry = canopyGeometry(view.frequencies, {p.solarZenith, p.viewZenith, p.relativeAzimuth});
    view.structure = layerStructure(view.geometry, p.leafAreaIndex);
    view.hotSpot = hotSpotTerms({view.geometry.ks, view.geometry.ko, p.leafAreaIndex, p.hotSpot, view.geometry.dso},
                                settings.hotSpotIntegration);
    view.singleScattering = p.leafAreaIndex * view.hotSpot.gapIntegral;
    view.diffuseFraction = p.diffuseFraction;
    return view;
}

CanopyAtWavelength canopyAtWavelength(const CanopyView& view, double rho, double tau, double rs) {
    const CanopyGeometry& g = view.geometry;
    CanopyAtWavelength at{};
    at.layer = layerOptics(g, view.structure, rho, tau);
    // layerOptics leaves out light scattered once, so it is added here.
    at.rso = (g.sob * rho + g.sof * tau) * view.singleScattering + at.layer.rsod;
    // The joint gap is passed separately because it equals tss times too only without a hot spot.
    at.over = canopyOverSoil({at.layer, at.rso, view.structure.tss, view.structure.too, view.hotSpot.sunAndViewGap}, rs);
    return at;
}

}  // namespace foliara
