#pragma once
// The spectra the program carries, so that a simulation needs no input file.

#include "model/absorption_coefficients.h"

namespace foliara {

// Overwrites slots 0..420 of all five spectra with the built-in tables; the
// pigment and albino tables end at 1000 nm and are zero beyond. Slots
// 421..499 are left as they are. Cannot fail.
void loadBuiltinSpectra(CoefficientSpectra& spectra);

}  // namespace foliara
