/*
 * Turns a refusal's data (a parameter's index and bounds, an error's sample counts) into English
 * phrases, returned as strings for a front end to put into its own message. The functions share no
 * state and can be called in any order.
 */
#include "inversion/fit_refusal_words.h"

#include <cmath>

namespace foliara {

std::string boundsPhrase(std::size_t k, const ParameterBounds& bounds) {
    const std::string range = generalText(bounds.lower) + " to " + generalText(bounds.upper);
    // The valid range is tested before the domain, so bounds that equal both are called the valid
    // range. The comparison is exact: the slightest difference leads to "its bounds".
    if (bounds == validRange(k)) return "its valid range " + range;
    if (bounds == physicalDomain(k))
        return std::isinf(bounds.upper) ? "the model's domain, " + generalText(bounds.lower) + " and above"
                                        : "the model's domain, " + range;
    return "its bounds " + range;
}

// The words say how many terms there are.
static_assert(kAbsorptionTerms.size() == 6, "say \"all six\" anew");

std::string confoundedCellDiameterReason() {
    std::string terms;
    for (std::size_t k : kAbsorptionTerms)
        terms += (terms.empty() ? "" : ", ") + std::string(kParameterTable[k].field);
    return "cellDiameter cannot be estimated together with all six absorption terms (" + terms +
           "): a cell's absorption is its diameter times their sum, so a larger diameter with smaller "
           "terms gives the same spectrum";
}

std::string tooFewSamplesPhrase(const FitSettingsError& error) {
    // `needed` is one more than the unknowns, the surface among them: needed = 8 with the surface
    // gives 8 - 1 - 1 = 6 free parameters.
    return error.source + ": " + std::to_string(error.samples) + " samples are left to fit " +
           std::to_string(error.needed - 1 - (error.surface ? 1 : 0)) + " free parameters" +
           (error.surface ? " and the surface reflectance" : "") + "; it needs at least " +
           std::to_string(error.needed);
}

std::string quantityWord(FitQuantity quantity) {
    return quantity == FitQuantity::Reflectance ? "reflectance" : "transmittance";
}

}  // namespace foliara
