/*
 * Builds the error for a refused option and later puts its reason into words. The code that
 * refuses records only the rule and the piece at fault; optionReason picks the sentence from the
 * rule, so the wording stays apart from the checks. Lists of accepted names are put together from
 * the parameter and spectrum tables, so they follow those tables when a row changes.
 */
#include "settings/option_error.h"

#include "data/coefficient_spectra.h"
#include "data/unknown_parameter.h"
#include "inversion/calibration.h"
#include "text/quoted_input.h"

namespace foliara {

// The base class is initialised before the members, so its message copies `p` before `p` is moved
// into `part`. That message holds the neutral option name and the refused piece, not the reason:
// Units given "abc" yields "option units: abc".
OptionError::OptionError(Option o, OptionRule r, std::string g, std::string p, bool text)
    : Error(ErrorKind::Refused, "option " + std::string(kOptionTable[optionIndex(o)].name) + ": " + p), option(o),
      rule(r), given(std::move(g)), part(std::move(p)), givenAsText(text) {}

// Returns without effect when implausibleContent finds nothing to object to. Otherwise `given`
// stays empty and the number travels in `content`, because the wording needs the parameter and the
// units beside the value.
void refuseImplausibleContent(Option option, std::size_t k, double given, ContentUnits units) {
    if (!implausibleContent(k, given, units, {})) return;
    OptionError error(option, OptionRule::ImplausibleContent, "", std::string(kParameterTable[k].field));
    // The constructor has no argument for this, so it must be filled in before the throw;
    // optionReason works out its text from these three values.
    error.content = {k, given, units};
    throw error;
}

namespace {

// The separator goes in front of each name except the first, so the list has no trailing comma.
std::string structureNames() {
    std::string names;
    for (std::size_t k : kStructureParameters)
        names += (names.empty() ? "" : ", ") + std::string(kParameterTable[k].field);
    return names;
}

std::string spectrumNames() {
    std::string names;
    for (const SpectrumInfo& s : kSpectrumTable) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

}  // namespace

// The two choices are arguments because each is used twice, in the refusal and in the explanation
// in brackets, and both places must show the same spelling.
std::string notPriorReason(std::string_view given, std::string_view none, std::string_view set) {
    const std::string n(none), s(set);
    return quotedInput(given) + " is neither " + n + " nor " + s + " (" + n + ": no prior on the structure; " + s +
           ": the coefficient set's, where it carries one)";
}

std::string optionReason(const OptionError& error) {
    switch (error.rule) {
    case OptionRule::UnknownParameter: return unknownParameterText(error.part);
    case OptionRule::UnknownSpectrum:
        return "unknown spectrum " + quotedInput(error.part) + " (one of " + spectrumNames() + ")";
    case OptionRule::NotStructure:
        return quotedInput(error.part) + " is not a leaf's structure (" + structureNames() + ")";
    case OptionRule::NotQuantity: return "R, T or RT";
    case OptionRule::NotWindow: return quotedInput(error.part) + " is not a window FIRST:LAST in nm";
    case OptionRule::WindowReversed: return quotedInput(error.part) + " ends before it starts";
    case OptionRule::NotNameValue: return "expected NAME=VALUE";
    case OptionRule::NotNumber: return quotedInput(error.part) + " is not a number";
    case OptionRule::NotParameterColumn: return "expected PARAMETER=COLUMN";
    case OptionRule::NotBounds:
        return quotedInput(error.part) + " is not physical, valid or NAME=LO:HI (LO and HI numbers, HI may be inf)";
    case OptionRule::NotSmoothness: return "auto or a number, 0 or more";
    case OptionRule::NotSurfaceReflectance:
        return quotedInput(error.part) + " is neither free nor a reflectance from 0 to 1 (0: none)";
    case OptionRule::TooFewFolds: return "2 or more folds";
    case OptionRule::NotPositive: return "a positive number of micrometres";
    case OptionRule::NegativeThreads: return "1 or more (0: all cores)";
    case OptionRule::NotScale: return "a positive number, what the stored values are divided by (10000 for reflectance stored as 0 to 10000)";
    case OptionRule::NotUnits:
        return unitsChoiceText();
    case OptionRule::ImplausibleContent:
        // The reason is worked out again from the stored content rather than kept as text. It is
        // empty if the error was built with this rule but without an implausible value in
        // `content`.
        return implausibleContent(error.content.parameter, error.content.value, error.content.units,
                                  {"units field", "units model"})
            .value_or("");
    case OptionRule::WrongKind: return "a value of the wrong kind";
    case OptionRule::NotWidth: return "a band's width must be a positive number of nm";
    case OptionRule::BandsWithWidths: return "the bands have their widths";
    case OptionRule::NotWeight: return "a number, 0 or more (1: the prior as learned, 0: none)";
    case OptionRule::NotLeafAngles:
        return quotedInput(error.part) +
               " is neither ellipsoidal nor two-parameter (ellipsoidal: by averageLeafAngle; two-parameter: by "
               "leafAngleA and leafAngleB)";
    case OptionRule::NotHotSpotRule:
        return quotedInput(error.part) +
               " is neither accurate nor 20-step (accurate: the hot spot's integral to 1e-12; 20-step: the "
               "published rule, for comparison)";
    case OptionRule::NotCanopyReading:
        return quotedInput(error.part) +
               " is neither rtoc nor rsot (rtoc: the reflectance under the sky's diffuse share; rsot: under "
               "the direct sun alone)";
    case OptionRule::NotPrior: return notPriorReason(error.part, "none", "set");
    }
    // Every rule has its case and there is no default, so a compiler that checks switches over
    // enums can point out a new rule left without words. Only a value outside the enumerators gets
    // here.
    return "refused";
}

}  // namespace foliara
