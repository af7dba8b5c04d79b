/*
 * Copies the built-in tables into the caller's spectra, one per row of kSpectrumTable.
 */
#include "data/builtin_coefficients.h"

#include <algorithm>

#include "data/coefficient_spectra.h"

namespace foliara {

void loadBuiltinSpectra(CoefficientSpectra& spectra) {
    for (const SpectrumInfo& info : kSpectrumTable) {
        SampleArray& spectrum = spectra.*info.spectrum;
        // Zeroes first, since a table may be shorter.
        spectrum.fill(0.0);
        std::copy(info.builtin.begin(), info.builtin.end(), spectrum.begin());
    }
}

}  // namespace foliara
