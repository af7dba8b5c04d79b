#pragma once
// The measured-spectrum reader's refusals in the window's words, in English
// or French: the file, line and column in sentences, and the Fit dialog's
// "Values in %" box where the values look like percentages.

#include <string>

#include "data/measured_spectrum_reader.h"

namespace ui {

std::string spectrumRefusalText(const foliara::MeasuredSpectrumError& error, bool french);

}  // namespace ui
