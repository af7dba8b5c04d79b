/*
 * Builds a refusal from up to three sentences: where the bad cell is, which rule it broke, and a
 * hint about percentages. An error tied to no cell gets a single sentence around the reader's own
 * message instead.
 */
#include "ui/spectrum_refusal_text.h"

#include "model/leaf_parameters.h"
#include "ui/ui_texts.h"

namespace ui {
namespace {

TextId ruleText(foliara::CellRule rule) {
    switch (rule) {
    case foliara::CellRule::NotANumber: return TextId::CellNotANumber;
    case foliara::CellRule::NotFinite: return TextId::CellNotFinite;
    case foliara::CellRule::BelowRange: return TextId::CellBelowRange;
    case foliara::CellRule::AboveRange: return TextId::CellAboveRange;
    case foliara::CellRule::NegativeSigma: return TextId::CellNegativeSigma;
    case foliara::CellRule::ZeroSigma: return TextId::CellZeroSigma;
    case foliara::CellRule::None: break;
    }
    return TextId::SpectrumRefused;
}

std::string limitText(double fraction, bool percent) {
    // The limits are fractions but are shown in the unit the cells were read in: 0.25 becomes 25
    // with a percent sign when percent is set, and stays 0.25 otherwise.
    return percent ? foliara::generalText(fraction * 100) + " %" : foliara::generalText(fraction);
}

}  // namespace

std::string spectrumRefusalText(const foliara::MeasuredSpectrumError& error, bool french) {
    if (error.rule == foliara::CellRule::None)
        return formattedText(error.kind() == foliara::ErrorKind::File ? TextId::SpectrumUnreadable : TextId::SpectrumRefused, french,
                             {error.what()});
    const foliara::ErrorPlace& place = error.place();
    std::string sentence = formattedText(TextId::CellPlace, french,
                                     {place.file, std::to_string(place.line), place.column, error.cell});
    sentence += ' ' + formattedText(ruleText(error.rule), french,
                                {limitText(foliara::kSmallestFraction, error.percent),
                                 limitText(foliara::kLargestFraction, error.percent)});
    // A cell above the largest fraction may be a percentage read as a fraction; with percent
    // already set, the hint would not help.
    if (error.rule == foliara::CellRule::AboveRange && !error.percent)
        sentence += ' ' + text(TextId::TickValuesInPercent, french);
    return sentence;
}

}  // namespace ui
