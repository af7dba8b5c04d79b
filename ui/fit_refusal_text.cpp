/*
 * Turns a broken fit-settings rule into one sentence for the user, in English or French. The
 * switch picks a text by rule and fills it from the error's own fields: parameter label, bounds,
 * window ends or sample counts. The main window calls it with the exception it caught from a fit.
 */
#include "ui/fit_refusal_text.h"

#include "ui/parameter_controls.h"
#include "ui/ui_texts.h"

namespace ui {
namespace {

// The Parameters dialog's label of parameter k, without trailing blanks.
std::string labelOf(std::size_t k, bool french) {
    // Works on a copy, so the table's label stays as it is; a label of blanks only comes out
    // empty, since the loop tests empty() before back().
    std::string label = text(controlsOf(foliara::kParameterTable[k].field).dialogText, french);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

}  // namespace

std::string fitRefusalText(const foliara::FitSettingsError& error, bool french) {
    using foliara::FitRule;
    using foliara::generalText;
    switch (error.rule) {
    case FitRule::NothingFree: return text(TextId::TickAFreeParameter, french);
    case FitRule::ConfoundedCellDiameter: return text(TextId::FitConfoundedCellDiameter, french);
    case FitRule::FixedOutsideBounds:
        return formattedText(TextId::FitFixedOutsideRange, french,
                             {labelOf(error.parameter, french), generalText(error.value),
                              generalText(error.bounds.lower), generalText(error.bounds.upper)});
    case FitRule::BoundsReversed:
    case FitRule::BoundsOutsideDomain:
        return formattedText(TextId::FitBoundsRefused, french, {labelOf(error.parameter, french)});
    case FitRule::WindowReversed:
        return formattedText(TextId::FitWindowReversed, french,
                             {generalText(error.window.first), generalText(error.window.last)});
    case FitRule::QuantityMissing:
        return text(error.quantity == foliara::FitQuantity::Reflectance ? TextId::FitNoReflectance
                                                                        : TextId::FitNoTransmittance,
                    french);
    case FitRule::TooFewSamples:
        // With 3 samples where 5 are needed, the sentence receives 3, 4 and 5, in that order.
        return formattedText(TextId::FitTooFewSamples, french,
                             {std::to_string(error.samples), std::to_string(error.needed - 1),
                              std::to_string(error.needed)});
    }
    // A rule that matches no case above ends here and still gets a sentence, the same as for
    // NothingFree.
    return text(TextId::TickAFreeParameter, french);
}

}  // namespace ui
