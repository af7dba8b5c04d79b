#pragma once
// The terms of a canopy layer that depend on the sun, the view and the leaf
// angles only, not on the wavelength (Verhoef 1984, 1998): computed once per
// geometry, they weigh the leaf's reflectance rho and transmittance tau at
// every wavelength.
//
// Notation: ks, ko the extinction coefficients of the direct sun and of the
// view direction; bf the mean squared cosine of the leaf inclination; s the
// sun, o the view (observer), d the diffuse fluxes, b backward, f forward:
// sdb rho + sdf tau scatters the direct sun backward into the upward diffuse
// flux, dob rho + dof tau the downward diffuse flux into the view direction,
// sob rho + sof tau the direct sun into the view direction.

#include "model/canopy/leaf_angle_classes.h"

namespace foliara {

// The sun and view directions, degrees: zeniths in [0, 90), the relative
// azimuth any angle (0 puts the sun behind the observer).
struct SunAndView {
    double solarZenith;
    double viewZenith;
    double relativeAzimuth;
};

struct CanopyGeometry {
    double ks, ko;
    double sdb, sdf, dob, dof, ddb, ddf, sob, sof;
    // The distance of sun and view directions projected on a horizontal plane
    // at unit depth, which scales the hot spot (Kuusk 1991).
    double dso;
};

// The relative azimuth folded into 0..180 degrees, the range the layer's
// symmetry about the principal plane needs.
double foldedAzimuth(double relativeAzimuth);

// For one leaf inclination (degrees), the layer's terms for leaves of random
// azimuth: the projections chiS, chiO of a unit leaf area on planes normal to
// sun and view, and the shares frho, ftau of sunlight a unit leaf area sends
// into a unit solid angle of the view direction by reflection and transmission
// per pi (the leaf is bi-Lambertian), as Verhoef (1984) integrates them over
// the leaf azimuth.
struct LeafClassTerms {
    double chiS, chiO, frho, ftau;
};
LeafClassTerms leafClassTerms(const SunAndView& directions, double leafInclination);

CanopyGeometry canopyGeometry(const LeafAngleFrequencies& frequencies, const SunAndView& directions);

}  // namespace foliara
