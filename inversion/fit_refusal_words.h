#pragma once
// English words for the parts of a fit refusal that every English front end
// says alike: where a parameter may lie, why cellDiameter cannot be free with
// all six absorption terms, how many samples a spectrum keeps. The words of
// the front end's own inputs (options, keywords) are the front end's.

#include <string>

#include "inversion/fit_settings.h"

namespace foliara {

// "its valid range 0 to 600", "the model's domain, 1 and above" or "its bounds 1 to 5".
std::string boundsPhrase(std::size_t k, const ParameterBounds& bounds);

// "cellDiameter cannot be estimated together with all six absorption terms
// (chlorophyllContent, ...): ..." up to the advice, which names the front end's input.
std::string confoundedCellDiameterReason();

// "SOURCE: 5 samples are left to fit 6 free parameters; it needs at least 7"
std::string tooFewSamplesPhrase(const FitSettingsError& error);

// "reflectance" or "transmittance"
std::string quantityWord(FitQuantity quantity);

}  // namespace foliara
