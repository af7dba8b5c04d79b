#include "model/canopy/canopy_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace foliara {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

// The leaf azimuth (relative to the sun's or view's) at which a leaf of the
// given inclination is seen edge-on, and the weight of the projection that
// goes with it. cosLeafTerm = cos(leaf) cos(zenith) >= 0, sinLeafTerm =
// sin(leaf) sin(zenith). Where the leaf is never edge-on (cosLeafTerm >=
// sinLeafTerm, which also holds at nadir) the azimuth is pi and the weight the
// cosine term; the test needs no division, so nadir takes the same path.
struct EdgeOn {
    double azimuth;
    double weight;
};

EdgeOn edgeOn(double cosLeafTerm, double sinLeafTerm) {
    if (sinLeafTerm > cosLeafTerm) return {std::acos(-cosLeafTerm / sinLeafTerm), sinLeafTerm};
    return {kPi, cosLeafTerm};
}

// The mean projection over the leaf azimuth: 2/pi ((beta - pi/2) cos + sin(beta) sin).
double projection(const EdgeOn& edge, double cosLeafTerm, double sinLeafTerm) {
    return 2 / kPi * ((edge.azimuth - kPi / 2) * cosLeafTerm + std::sin(edge.azimuth) * sinLeafTerm);
}

}  // namespace

double foldedAzimuth(double relativeAzimuth) {
    double turned = std::fmod(std::abs(relativeAzimuth), 360.0);
    return turned > 180 ? 360 - turned : turned;
}

namespace {

// The sines and cosines of the sun, the view and the azimuth, once per geometry.
struct DirectionTrig {
    double cosS, sinS, cosO, sinO, psi, cosPsi;
};

DirectionTrig directionTrig(const SunAndView& d) {
    double ts = d.solarZenith * kDegree, to = d.viewZenith * kDegree;
    double psi = foldedAzimuth(d.relativeAzimuth) * kDegree;
    return {std::cos(ts), std::sin(ts), std::cos(to), std::sin(to), psi, std::cos(psi)};
}

LeafClassTerms classTerms(const DirectionTrig& d, double cosLeaf, double sinLeaf) {
    double psi = d.psi;
    double cs = cosLeaf * d.cosS, ss = sinLeaf * d.sinS;
    double co = cosLeaf * d.cosO, so = sinLeaf * d.sinO;
    EdgeOn sun = edgeOn(cs, ss), view = edgeOn(co, so);

    // The leaf azimuths where the sign of the leaf's side lit or seen changes
    // split the azimuth integral into three pieces; sorted with psi they are
    // bt1 <= bt2 <= bt3.
    double btran1 = std::abs(sun.azimuth - view.azimuth);
    double btran2 = kPi - std::abs(sun.azimuth + view.azimuth - kPi);
    double bt1 = btran1, bt2 = btran2, bt3 = psi;
    if (psi <= btran1) {
        bt1 = psi, bt2 = btran1, bt3 = btran2;
    } else if (psi <= btran2) {
        bt2 = psi, bt3 = btran2;
    }
    double t1 = 2 * cs * co + ss * so * d.cosPsi;
    double t2 = bt2 > 0 ? std::sin(bt2) * (2 * sun.weight * view.weight + ss * so * std::cos(bt1) * std::cos(bt3))
                        : 0;
    double denominator = 2 * kPi * kPi;
    // Rounding can leave a share a hair below zero where it vanishes.
    double frho = std::max(0.0, ((kPi - bt2) * t1 + t2) / denominator);
    double ftau = std::max(0.0, (-bt2 * t1 + t2) / denominator);
    return {projection(sun, cs, ss), projection(view, co, so), frho, ftau};
}

// The classes' centres, their cosines and sines.
struct ClassTrig {
    std::array<double, kLeafAngleClassCount> cosLeaf, sinLeaf;
};

const ClassTrig& classTrig() {
    static const ClassTrig trig = [] {
        ClassTrig t{};
        for (int k = 0; k < kLeafAngleClassCount; ++k) {
            t.cosLeaf[k] = std::cos(kLeafAngleCentres[k] * kDegree);
            t.sinLeaf[k] = std::sin(kLeafAngleCentres[k] * kDegree);
        }
        return t;
    }();
    return trig;
}

}  // namespace

LeafClassTerms leafClassTerms(const SunAndView& directions, double leafInclination) {
    double tl = leafInclination * kDegree;
    return classTerms(directionTrig(directions), std::cos(tl), std::sin(tl));
}

CanopyGeometry canopyGeometry(const LeafAngleFrequencies& frequencies, const SunAndView& directions) {
    DirectionTrig trig = directionTrig(directions);
    const ClassTrig& leaves = classTrig();
    double cts = trig.cosS, cto = trig.cosO;
    double ks = 0, ko = 0, bf = 0, sob = 0, sof = 0;
    for (int k = 0; k < kLeafAngleClassCount; ++k) {
        double share = frequencies[k];
        double cosLeaf = leaves.cosLeaf[k];
        LeafClassTerms terms = classTerms(trig, cosLeaf, leaves.sinLeaf[k]);
        ks += share * terms.chiS / cts;
        ko += share * terms.chiO / cto;
        bf += share * cosLeaf * cosLeaf;
        sob += share * kPi * terms.frho / (cts * cto);
        sof += share * kPi * terms.ftau / (cts * cto);
    }
    // |tan ts - tan to|^2 + 4 tan ts tan to sin^2(psi/2): the law of cosines
    // written without the difference of nearly equal terms near the hot spot.
    double tanS = trig.sinS / cts, tanO = trig.sinO / cto;
    double halfPsi = trig.psi / 2;
    double dso = std::sqrt((tanS - tanO) * (tanS - tanO) + 4 * tanS * tanO * std::sin(halfPsi) * std::sin(halfPsi));
    return {ks, ko, 0.5 * (ks + bf), 0.5 * (ks - bf), 0.5 * (ko + bf), 0.5 * (ko - bf),
            0.5 * (1 + bf), 0.5 * (1 - bf), sob, sof, dso};
}

}  // namespace foliara
