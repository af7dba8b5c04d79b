#pragma once
// The solver's coordinates: one per free parameter, u = (value - minimum) /
// (maximum - minimum) over the parameter's valid range, so that every
// coordinate has the same scale (the contents span hundreds, the baseline
// absorption thousandths) and a finite-difference step means the same
// everywhere. The fixed parameters keep their values in `base`.

#include <cstddef>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/leaf_parameters.h"

namespace foliara {

struct FreeParameters {
    std::vector<int> indices;  // table indices of the free parameters
    std::vector<double> lower, upper;  // bounds in u (upper may be +infinity)
    LeafParameters base;

    std::size_t size() const { return indices.size(); }
};

inline double unitScale(int k) { return kParameterTable[k].maximum - kParameterTable[k].minimum; }

inline double toUnit(int k, double value) {
    return (value - kParameterTable[k].minimum) / unitScale(k);
}

inline double fromUnit(int k, double u) { return kParameterTable[k].minimum + u * unitScale(k); }

inline FreeParameters freeParametersOf(const FitSettings& settings) {
    FreeParameters free;
    free.base = settings.values;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        if (!settings.free[k]) continue;
        int index = static_cast<int>(k);
        const ParameterBounds& bounds = settings.bounds[k];
        free.indices.push_back(index);
        free.lower.push_back(toUnit(index, bounds.lower));
        free.upper.push_back(toUnit(index, bounds.upper));
    }
    return free;
}

inline LeafParameters leafAt(const FreeParameters& free, const double* u) {
    LeafParameters leaf = free.base;
    for (std::size_t j = 0; j < free.size(); ++j)
        leaf.*kParameterTable[free.indices[j]].member = fromUnit(free.indices[j], u[j]);
    return leaf;
}

}  // namespace foliara
