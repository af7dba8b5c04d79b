#pragma once
// The model's error spectrum from the held-out residuals of a
// cross-validation: what the model misses on leaves it was not calibrated on.

#include "inversion/cross_validation.h"
#include "model/model_error.h"

namespace foliara {

// Per quantity, the spread of the residuals at each sample (root mean square
// over the leaves, smoothed over neighbouring samples) and the correlation
// length of the residuals in units of it.
ModelErrorSpectrum modelErrorEstimate(const HeldOutResiduals& residuals);

}  // namespace foliara
