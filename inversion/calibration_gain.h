#pragma once
// Whether a calibration bettered the fits of its leaves: the medians of
// their RMSE with the starting spectra and with the calibrated ones, the
// contents held at their measured values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inversion/calibration.h"

namespace foliara {

// The median of the values that are not NaN; NaN when none is.
double medianOf(std::vector<double> values);

struct CalibrationGain {
    double reflectanceBefore, reflectanceAfter;  // NaN: no leaf has R
    double transmittanceBefore, transmittanceAfter;
};

CalibrationGain calibrationGain(const CalibrationResult& result);

// The refusal of a calibration whose median RMSE is, in R and in T alike,
// not below what it was before: spectra that learned nothing are no set to
// fit with. The commonest cause is a contents table in other units than
// the options say, which `unitsHint` ("--units field") names; nullopt when
// a median fell.
std::optional<std::string> noGainMessage(const CalibrationGain& gain, std::string_view unitsHint);

}  // namespace foliara
