/*
 * Words refusals in a front end's own terms, for options that could not be read and for fit
 * settings that were turned down. Both functions take the option names from the front end's table
 * by option index. optionRefusal handles three rules itself and leaves the other reasons to
 * optionReason, while fitRefusal writes a sentence for each rule it lists.
 */
#include "settings/refusal_text.h"

#include "inversion/fit_refusal_words.h"

namespace foliara {
namespace {

std::string nameOf(const FrontEndWords& words, Option option) {
    return std::string(words.names[optionIndex(option)]);
}

}  // namespace

std::string optionRefusal(const OptionError& error, const FrontEndWords& words) {
    const std::string name = nameOf(words, error.option);
    if (error.rule == OptionRule::ImplausibleContent) {
        const std::string units = nameOf(words, Option::Units);
        // The front end's spelling of the two unit choices replaces the neutral words optionReason
        // would use; field comes first, then model, as there.
        const std::string field = words.givenValue(units, "field", true), model = words.givenValue(units, "model", true);
        return name + " " +
               implausibleContent(error.content.parameter, error.content.value, error.content.units, {field, model})
                   .value_or("");
    }
    // Must come before the general path, whose optionReason would name the choices as plain none
    // and set instead of the front end's words.
    if (error.rule == OptionRule::NotPrior)
        return words.givenValue(name, error.given, true) + ": " + notPriorReason(error.part, words.noPrior, words.setPrior);
    // The error carries one option only, so the other one in the conflict, Bands, is named here.
    if (error.rule == OptionRule::BandsWithWidths)
        return name + " and " + nameOf(words, Option::Bands) + " cannot be combined: " + optionReason(error);
    // An empty `given` means there is no text or number to show, so the name stands alone. Threads
    // given -1 arrives with givenAsText false, which lets the front end write it as a number.
    const std::string option = error.given.empty() ? name : words.givenValue(name, error.given, error.givenAsText);
    return option + ": " + optionReason(error);
}

std::string fitRefusal(const FitSettingsError& error, const FrontEndWords& words) {
    // An index past the table means that no parameter is named; the check keeps the lookup within
    // the table and leaves the name empty.
    const std::string field =
        error.parameter < kParameterCount ? std::string(kParameterTable[error.parameter].field) : "";
    const std::string free = nameOf(words, Option::Free), exclude = nameOf(words, Option::Exclude);
    // A lambda, so this text is built only in the two bounds cases that use it.
    const auto bounds = [&] {
        return "the bounds of " + field + ", " + generalText(error.bounds.lower) + " to " +
               generalText(error.bounds.upper);
    };
    switch (error.rule) {
    case FitRule::NothingFree:
        return free + " and " + nameOf(words, Option::Fix) + " leave no parameter free: there is nothing to fit";
    case FitRule::ConfoundedCellDiameter:
        return free + ": " + confoundedCellDiameterReason() + "; leave one of them out of " + free;
    case FitRule::FixedOutsideBounds: {
        std::string text = words.fixedValue(nameOf(words, Option::Fix), field, error.value) + ": outside " +
                           boundsPhrase(error.parameter, error.bounds);
        // The hint about switching the range check off is added only when the bounds that were
        // broken equal the parameter's valid range; with other bounds the sentence ends without
        // it.
        if (error.bounds == validRange(error.parameter)) text += " (" + std::string(words.rangeCheckOff) + " accepts it)";
        return text;
    }
    case FitRule::BoundsReversed:
        return nameOf(words, Option::Bounds) + ": " + bounds() + ", are reversed: give the lower first";
    case FitRule::BoundsOutsideDomain:
        // Two ranges appear here: the bounds that were given, then the physical domain they must
        // stay within.
        return nameOf(words, Option::Bounds) + ": " + bounds() + ", leave " +
               boundsPhrase(error.parameter, physicalDomain(error.parameter)) + ": give bounds within it";
    case FitRule::WindowReversed:
        return exclude + ": the window " + words.window(error.window) + " ends before it starts";
    case FitRule::QuantityMissing:
        return error.source + ": has no " + quantityWord(error.quantity) + " to fit, which " +
               nameOf(words, Option::Use) + " asks for";
    case FitRule::TooFewSamples:
        return tooFewSamplesPhrase(error) + " (" + exclude + " leaves out samples, " + free + " names the parameters)";
    }
    // Reached when no case above matches, so the caller still gets a sentence to show.
    return "the fit settings are refused";
}

}  // namespace foliara
