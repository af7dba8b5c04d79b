/*
 * Reads the canopy model's word options and the soil file, sets canopy parameters by name and puts
 * range violations and model refusals into words. Parameters are reached through the member
 * pointers of their table entries, so assignment and range check need no code per parameter. The
 * leaf angle family in the settings decides which angle parameters the range check looks at.
 */
#include "settings/canopy_settings_from.h"

#include "settings/option_error.h"
#include "settings/option_values.h"

namespace foliara {

namespace {

// absent is returned only where the option is missing; a word outside the list is an error and
// never falls back on it. The comparison is exact, so Accurate is refused where accurate is taken.
template <class Choice>
Choice choiceOf(const OptionRecord& options, Option option, OptionRule rule,
                std::initializer_list<std::pair<std::string_view, Choice>> words, Choice absent) {
    const OptionValue* value = options.find(option);
    if (!value) return absent;
    const std::string& text = textOf(*value, option);
    for (const auto& [word, choice] : words)
        if (text == word) return choice;
    throw OptionError(option, rule, text, text);
}

// averageLeafAngle counts for every family but the two-parameter one, leafAngleA and leafAngleB
// for that one only. A value left in a parameter the chosen family does not use therefore cannot
// raise a range violation.
bool appliesTo(const CanopyParameterInfo& info, const CanopySettings& settings) {
    bool twoParameter = settings.leafAngles == LeafAngleFamily::twoParameter;
    if (info.member == &CanopyParameters::averageLeafAngle) return !twoParameter;
    if (info.member == &CanopyParameters::leafAngleA || info.member == &CanopyParameters::leafAngleB)
        return twoParameter;
    return true;
}

}  // namespace

CanopySettings canopySettingsFrom(const OptionRecord& options) {
    CanopySettings settings;
    settings.leafAngles = choiceOf(options, Option::LeafAngles, OptionRule::NotLeafAngles,
                                   {{"ellipsoidal", LeafAngleFamily::ellipsoidal},
                                    {"two-parameter", LeafAngleFamily::twoParameter}},
                                   LeafAngleFamily::ellipsoidal);
    settings.hotSpotIntegration = choiceOf(options, Option::HotSpotRule, OptionRule::NotHotSpotRule,
                                           {{"accurate", HotSpotIntegration::accurate},
                                            {"20-step", HotSpotIntegration::twentySteps}},
                                           HotSpotIntegration::accurate);
    return settings;
}

std::string soilFileFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Soil);
    return value ? textOf(*value, Option::Soil) : std::string();
}

// The value is stored without a range check, which is the separate step of
// firstCanopyRangeViolation. An unknown name leaves canopy unchanged.
bool setCanopyParameter(std::string_view name, double value, CanopyParameters& canopy) {
    const CanopyParameterInfo* info = findCanopyParameter(name);
    if (!info) return false;
    canopy.*info->member = value;
    return true;
}

std::optional<std::string> firstCanopyRangeViolation(const CanopyParameters& canopy,
                                                     const CanopySettings& settings) {
    for (const CanopyParameterInfo& info : kCanopyParameterTable) {
        double value = canopy.*info.member;
        if (appliesTo(info, settings) && !inRange(info, value)) return rangeMessage(info, value);
    }
    return std::nullopt;
}

std::string canopyRefusalText(const CanopyRefusal& refusal) {
    // The parameter is dereferenced before the rule is looked at, so a refusal must carry one
    // under every rule.
    const CanopyParameterInfo& info = *refusal.parameter;
    std::string named = std::string(info.field) + " = " + generalText(refusal.value);
    switch (refusal.rule) {
    case CanopyRule::notFinite: return named + " is not a finite number";
    case CanopyRule::belowDomain:
        return named + " is below " + generalText(info.domainMinimum) + ", where the canopy model has no meaning";
    case CanopyRule::aboveDomain:
        return named + " is above " + generalText(info.domainMaximum) + ", where the canopy model has no meaning";
    case CanopyRule::zenithAtHorizon:
        return named + " is not below 90 degrees: at the horizon or beyond it, the path through the leaves "
                       "is infinite";
    case CanopyRule::leafAngleSumAboveOne:
        // Here the refusal's value is the sum and not one parameter's value, which is why named is
        // not used: angles 0.7 and -0.5 would be reported as 1.2.
        return "|leafAngleA| + |leafAngleB| = " + generalText(refusal.value) +
               " is above 1, where the two-parameter leaf angles have no distribution";
    }
    // Reached by a rule the switch does not list; the parameter and its value are then the whole
    // message.
    return named;
}

}  // namespace foliara
