// The C++ canopy on cases from the standard input, for the comparison with
// the independent computation (canopy_model.py) and for its benchmark.
//
// Input: the number of cases, then per case the leaf-angle family (0
// ellipsoidal, 1 two-parameter), leafAreaIndex, averageLeafAngle, leafAngleA,
// leafAngleB, hotSpot, solarZenith, viewZenith, relativeAzimuth,
// diffuseFraction, then the leaf's R, T and the soil (421 numbers each).
// Output per case: the ellipsoid's axis ratio of averageLeafAngle, the 13
// class shares, tss, too, tsstoo, then rso rdo rsd rdd rsot rdot rsdt rddt
// rtoc (421 numbers each), one line.
// With --repeat K the cases are computed K times more, and the seconds of
// those K runs alone are written on the standard error.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "model/canopy/canopy_spectra.h"

namespace {

using namespace foliara;

struct Case {
    LeafAngleFamily family;
    CanopyParameters parameters;
    SampleArray R, T, soil;
};

bool readArray(SampleArray& a) {
    for (double& v : a)
        if (!(std::cin >> v)) return false;
    return true;
}

void write(const SampleArray& a) {
    for (double v : a) std::printf(" %.17g", v);
}

}  // namespace

int main(int argc, char** argv) {
    long repeat = 0;
    if (argc == 3 && std::strcmp(argv[1], "--repeat") == 0) repeat = std::atol(argv[2]);
    std::size_t count = 0;
    std::cin >> count;
    std::vector<Case> cases(count);
    for (Case& c : cases) {
        int family = 0;
        CanopyParameters& p = c.parameters;
        std::cin >> family >> p.leafAreaIndex >> p.averageLeafAngle >> p.leafAngleA >> p.leafAngleB >> p.hotSpot >>
            p.solarZenith >> p.viewZenith >> p.relativeAzimuth >> p.diffuseFraction;
        c.family = family == 0 ? LeafAngleFamily::ellipsoidal : LeafAngleFamily::twoParameter;
        if (!std::cin || !readArray(c.R) || !readArray(c.T) || !readArray(c.soil)) {
            std::fprintf(stderr, "canopy_cases: a case is cut short\n");
            return 2;
        }
    }
    for (const Case& c : cases) {
        CanopySettings settings;
        settings.leafAngles = c.family;
        const CanopySpectra s = computeCanopySpectra(c.R, c.T, c.soil, c.parameters, settings);
        std::printf("%.17g", ellipsoidalAxisRatio(c.parameters.averageLeafAngle));
        for (double share : leafAngleFrequencies(c.parameters, c.family)) std::printf(" %.17g", share);
        std::printf(" %.17g %.17g %.17g", s.tss, s.too, s.tsstoo);
        for (const SampleArray* a : {&s.rso, &s.rdo, &s.rsd, &s.rdd, &s.rsot, &s.rdot, &s.rsdt, &s.rddt, &s.rtoc})
            write(*a);
        std::printf("\n");
    }
    if (repeat > 0) {
        double sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long k = 0; k < repeat; ++k)
            for (const Case& c : cases) {
                CanopySettings settings;
                settings.leafAngles = c.family;
                sink += computeCanopySpectra(c.R, c.T, c.soil, c.parameters, settings).rtoc[100];
            }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "%.9g %.17g\n", seconds.count(), sink);
    }
    return 0;
}
