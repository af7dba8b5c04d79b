#pragma once
// The words of a calibration's result: a JSON document and a text summary,
// written beside the coefficient files it made.

#include <string>

#include "inversion/calibration.h"

namespace foliara {

std::string calibrationJson(const CalibrationResult& result, const CalibrationSettings& settings);
std::string calibrationText(const CalibrationResult& result, const CalibrationSettings& settings);

}  // namespace foliara
