#pragma once

#include <cmath>

namespace foliara {

// (1 - exp(-z)) / z, 1 at z = 0, without the cancellation of 1 - exp(-z)
// for small z; the depth integral of exp(-k l) over a layer is L E(k L).
// Written as selections around one unconditional expm1, so that a loop of
// samples calling it runs on whole vectors.
inline double relativeDecay(double z) {
    double nonzero = z == 0 ? 1.0 : z;
    double decay = -std::expm1(-nonzero) / nonzero;
    return z == 0 ? 1.0 : decay;
}

}  // namespace foliara
