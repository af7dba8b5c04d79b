#pragma once
// The four-stream layer of leaves (Verhoef 1984; its closed form, Verhoef,
// Jia, Xiao & Su 2007): at one wavelength, from the leaf's reflectance rho
// and transmittance tau, the layer's reflectances and transmittances over a
// black soil.
//
// Notation: r reflectance, t transmittance; the first letter after them the
// incident flux, the second the emerging one: s the direct sun, d diffuse, o
// the view direction. rsd is the diffuse reflectance for the sun, tdo the
// transmittance of a diffuse downward flux into the (upward) view direction
// at the bottom, and so on; rsod is the part of rso scattered more than once.
// m the diffuse flux's extinction, rinf the reflectance of an infinitely
// deep layer, J1 and J2 the depth integrals of two exponentials.

#include "model/canopy/canopy_geometry.h"

namespace foliara {

// What a layer of given leaf area adds to the geometry, at every wavelength alike.
struct LayerStructure {
    double leafAreaIndex;
    double tss;  // exp(-ks L), the sun through the gaps
    double too;  // exp(-ko L), the view through the gaps
    double sunAndViewDepth;  // the integral over depth of exp(-(ks + ko) l), l from 0 to L
};

LayerStructure layerStructure(const CanopyGeometry& geometry, double leafAreaIndex);

struct LayerOptics {
    double rdd, tdd, rsd, tsd, rdo, tdo, rsod;
};

// rho and tau in [0, 1] with rho + tau <= 1 (a sum above 1 is taken as 1).
LayerOptics layerOptics(const CanopyGeometry& geometry, const LayerStructure& structure, double rho,
                        double tau);

// J1(k, m) = (exp(-m L) - exp(-k L)) / (k - m), written as exp(-min L)
// L E(|k - m| L) (E = relativeDecay) so that k = m is no 0/0 and k near m
// loses no digit to cancellation.
double depthIntegralJ1(double k, double m, double leafAreaIndex, double expMinusKL, double expMinusML);

}  // namespace foliara
