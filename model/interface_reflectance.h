#pragma once
// Reflectance of the boundary between the leaf material and the air around it.
//
// Notation: n the refractive index of the leaf material at a sample, theta an
// angle of incidence from outside (radians), re and ri the hemispherical
// external and internal reflectances, thetaC the critical angle (degrees).
// Everything here depends on the sample index alone.

namespace foliara {

inline constexpr double kOutsideIndex = 1.0;  // air

// n = 1.4891 - 0.0005*i: linear in the sample index, not in nanometres.
double refractiveIndex(int sample);

// Unpolarised Fresnel reflectance for light arriving at theta from outside.
double fresnelReflectance(double theta, double outsideIndex, double n);

// Cosine-weighted hemispherical average of F over whole degrees 1..90.
double externalReflectance(double n);

// Critical angle in degrees: it bounds a sum over whole degrees.
double criticalAngle(double n);

// Total reflection beyond the critical angle plus the average of F up to it.
double internalReflectance(double n);

struct InterfaceReflectance {
    double external;  // re
    double internal;  // ri
};

// re and ri of a sample, from a table of the 421 samples of the grid made
// when the model is built (identical to recomputing them: the table holds
// the very same doubles), so that no run pays for the trigonometry.
const InterfaceReflectance& interfaceReflectance(int sample);

}  // namespace foliara
