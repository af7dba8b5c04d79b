#pragma once
// What stays fixed through a calibration, for all its steps: the model, the
// starting coefficients, the entries held, the settings, and whether the
// diameter is estimated.

#include "inversion/calibration.h"
#include "inversion/calibration_coefficients.h"
#include "model/batch_engine.h"

namespace foliara {

struct CalibrationProblem {
    const BatchEngine& engine;
    const SampleCoefficients& start;
    const SpectrumMask& held;  // entries held, all spectra not free included
    const CalibrationSettings& settings;
    bool diameterFree;
};

}  // namespace foliara
