#pragma once
// The spectra the program carries, so that a simulation needs no input file.

#include "model/absorption_coefficients.h"

namespace foliara {

// Overwrites all five spectra with the built-in tables; the pigment and
// albino tables end at 1000 nm and are zero beyond. Cannot fail.
void loadBuiltinSpectra(CoefficientSpectra& spectra);

}  // namespace foliara
