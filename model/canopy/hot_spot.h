#pragma once
// The joint gap probability of sun and view through a canopy layer with the
// hot spot (Kuusk 1991): at relative depth x (0 at the top, 1 at the bottom)
//
//     Pso(x) = exp(-(ks + ko) L x + sqrt(ks ko) L (1 - exp(-alf x)) / alf),
//     alf = 2 dso / (q (ks + ko)),
//
// L the leaf area index, q the hot-spot parameter (leaf size over canopy
// height), dso the horizontal distance of the sun and view directions at unit
// depth. The single scattering of the layer is w L times the integral of Pso
// over x, and the sun seen through the layer's gaps is Pso(1).

namespace foliara {

enum class HotSpotIntegration {
    // The integral to better than 1e-12 relative (adaptive Gauss-Legendre).
    accurate,
    // The published 20-step rule, for comparison with other results: Pso is
    // taken as exponential between 20 depths that share the hot-spot kernel's
    // decay equally. It is some 1e-3 off where the hot spot is narrow.
    twentySteps,
};

struct HotSpotTerms {
    double sunAndViewGap;  // tsstoo = Pso(1)
    double gapIntegral;    // the integral of Pso over x from 0 to 1
};

struct HotSpotCase {
    double ks, ko, leafAreaIndex, hotSpot, dso;
};

HotSpotTerms hotSpotTerms(const HotSpotCase& c, HotSpotIntegration integration);

}  // namespace foliara
