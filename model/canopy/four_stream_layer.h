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
#include "model/wavelength_grid.h"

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

// The same at every sample of the grid, lane by lane (the leaves' spectra
// rho and tau): the closed form computed for whole vectors of samples, then
// the few samples of nearly non-absorbing leaves once more as above.
struct LayerSpectra {
    SampleArray rdd, tdd, rsd, tsd, rdo, tdo, rsod;
};
void layerSpectra(const CanopyGeometry& geometry, const LayerStructure& structure, const SampleArray& rho,
                  const SampleArray& tau, LayerSpectra& out);

// J1(k, m) = (exp(-m L) - exp(-k L)) / (k - m), from the two exponentials
// the layer has at hand, with no exponential of its own. Near k = m, where
// their difference cancels (|k - m| L < 1e-3), it is exp(-min L) L E(z),
// E(z) = (1 - exp(-z)) / z to its z^3 term (the next is below 1e-14), so that
// k = m is no 0/0; apart, the difference loses no more than some 1e-13.
inline double depthIntegralJ1(double k, double m, double leafAreaIndex, double expMinusKL, double expMinusML) {
    double difference = k < m ? m - k : k - m;
    double larger = k < m ? expMinusKL : expMinusML, smaller = k < m ? expMinusML : expMinusKL;
    double z = difference * leafAreaIndex;
    double near = larger * leafAreaIndex * (1 - z / 2 * (1 - z / 3 * (1 - z / 4)));
    double apart = (larger - smaller) / (z > 0 ? difference : 1);
    return z < 1e-3 ? near : apart;
}

}  // namespace foliara
