#include "model/interface_reflectance.h"

#include <cmath>
#include <numbers>

namespace foliara {
namespace {

constexpr double kPi = std::numbers::pi;
// The degree step and every grid angle use the double nearest 1/180, so an
// angle of d degrees is (d*pi)*(1/180), not d*(pi/180).
constexpr double kOneOver180 = 1.0 / 180.0;
constexpr double kDegreeStep = kPi * kOneOver180;

double gridAngle(int degrees) { return (degrees * kPi) * kOneOver180; }

// One rectangle of the hemispherical average: sin(theta) cos(theta) F(theta) k.
double averageTerm(int degrees, double n) {
    double theta = gridAngle(degrees);
    return std::sin(theta) * std::cos(theta) * fresnelReflectance(theta, kOutsideIndex, n) *
           kDegreeStep;
}

}  // namespace

double refractiveIndex(int sample) { return 1.4891 - 0.0005 * sample; }

double fresnelReflectance(double theta, double outsideIndex, double n) {
    double beta = std::asin(std::sin(theta) * (outsideIndex / n));
    double tanMinus = std::tan(theta - beta);
    double tanPlus = std::tan(theta + beta);
    double sinMinus = std::sin(theta - beta);
    double sinPlus = std::sin(theta + beta);
    double parallel = (tanMinus * tanMinus) / (tanPlus * tanPlus);
    double perpendicular = (sinMinus * sinMinus) / (sinPlus * sinPlus);
    return 0.5 * (parallel + perpendicular);
}

double externalReflectance(double n) {
    double s = 0;
    // The 90-degree term adds almost nothing (cos of the double nearest pi/2
    // is about 6e-17) but belongs to the sum.
    for (int d = 1; d <= 90; ++d) s = s + averageTerm(d, n);
    return 2 * s;
}

double criticalAngle(double n) { return std::asin(kOutsideIndex / n) * 180 / kPi; }

double internalReflectance(double n) {
    double thetaC = criticalAngle(n);
    double s = 0;
    // Whole degrees up to thetaC; the fraction of a degree beyond the last
    // whole one adds nothing. F is evaluated as for light from outside, over
    // outside angles, exactly as in the external average.
    for (int d = 1; d <= thetaC; ++d) s = s + averageTerm(d, n);
    double sinC = std::sin(thetaC * kPi / 180);
    return (1 - sinC * sinC) + 2 * s;
}

}  // namespace foliara
