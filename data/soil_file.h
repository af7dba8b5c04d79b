#pragma once
// A soil reflectance spectrum from a file or from arrays, laid on the grid.
//
// Any table the measured-spectrum reader takes (data/measured_spectrum_reader.h):
// a wavelength column in nm and a reflectance column, other columns ignored.
// The grid samples are linearly interpolated between the measured
// wavelengths, which must cover 400 to 2500 nm: a soil beneath a canopy is
// needed at every wavelength, and nothing is extrapolated. Reflectances are
// fractions from 0 to 1 (percentages are refused with a hint).

#include <span>
#include <string>

#include "data/measured_spectrum_reader.h"
#include "model/wavelength_grid.h"

namespace foliara {

// Fewer measured wavelengths than this in 400..2500 nm are no soil spectrum
// (the 1.4, 1.9 and 2.2 um bands would fall between them), more likely a
// file of a few bands or the wrong column.
inline constexpr int kMinimumSoilWavelengths = 20;

// Throws MeasuredSpectrumError naming the file and the line or the value.
SampleArray readSoilSpectrum(const std::string& path);

// The same from arrays of equal length (wavelengths strictly increasing);
// name stands for them in messages.
SampleArray soilFromArrays(std::span<const double> wavelength, std::span<const double> reflectance,
                           const std::string& name);

}  // namespace foliara
