#pragma once
// A measured leaf for calibration: its spectrum, the group it is held out
// with in cross-validation (its species), and the parameters measured on it.

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"

namespace foliara {

struct MeasuredLeaf {
    MeasuredSpectrum spectrum;
    std::string group;
    // In parameter-table order, in the parameter's unit; NaN where not measured.
    std::array<double, kParameterTable.size()> measured;

    MeasuredLeaf() { measured.fill(std::numeric_limits<double>::quiet_NaN()); }

    bool isMeasured(std::size_t k) const { return !std::isnan(measured[k]); }
};

}  // namespace foliara
