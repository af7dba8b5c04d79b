#pragma once
// The leaf-angle distribution of a canopy in 13 inclination classes: ten of
// 10 degrees from 0 to 80, then five of 2 degrees from 80 to 90, where the
// projections of nearly vertical leaves change fastest. A class stands for
// its centre (5, 15, ..., 75, 81, 83, 85, 87, 89 degrees) and holds the
// share of leaf area whose inclination lies in it.
//
// Notation: theta the leaf inclination from the horizontal (the normal's
// zenith angle), F(theta) the share of leaf area inclined less than theta.

#include <array>

namespace foliara {

inline constexpr int kLeafAngleClassCount = 13;

// Degrees, the class bounds and the class centres.
inline constexpr std::array<double, kLeafAngleClassCount + 1> kLeafAngleBounds = {
    0, 10, 20, 30, 40, 50, 60, 70, 80, 82, 84, 86, 88, 90};
inline constexpr std::array<double, kLeafAngleClassCount> kLeafAngleCentres = {
    5, 15, 25, 35, 45, 55, 65, 75, 81, 83, 85, 87, 89};

// The share of leaf area in each class; the shares add up to 1.
using LeafAngleFrequencies = std::array<double, kLeafAngleClassCount>;

enum class LeafAngleFamily { ellipsoidal, twoParameter };

// The ratio chi of the horizontal to the vertical semi-axis of the ellipsoid
// whose surface elements have the canopy's leaf angles (Campbell 1990), from
// the mean leaf angle in degrees: chi = exp(-1.6184e-5 t^3 + 2.1145e-3 t^2 -
// 0.1239 t + 3.2491), the cubic in degrees published with the ellipsoidal
// canopy models in use, kept so that a canopy of a given mean angle is the
// canopy they compute. Neither it nor Campbell's own approximation (mean =
// 9.65 (3 + chi)^-1.65 radians) gives an ellipsoid of exactly that mean: at
// 57 degrees the cubic's chi = 1.06 has a mean of 55.8 degrees, Campbell's
// chi = 0.96 one of 58.2 (chi = 1, the sphere, has 57.3).
double ellipsoidalAxisRatio(double averageLeafAngle);

// F(theta) of the ellipsoidal distribution of axis ratio chi > 0; theta in degrees.
double ellipsoidalCumulative(double chi, double theta);

// F(theta) of the two-parameter distribution (Verhoef 1998) with |a| + |b| <= 1.
double twoParameterCumulative(double a, double b, double theta);

// Each class's share: F at its upper bound less F at its lower bound.
LeafAngleFrequencies ellipsoidalFrequencies(double averageLeafAngle);
LeafAngleFrequencies twoParameterFrequencies(double a, double b);

}  // namespace foliara
