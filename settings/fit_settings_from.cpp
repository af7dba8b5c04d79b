/*
 * Turns a record of options into the settings of a leaf fit, and holds the readers of quantities,
 * windows and surface reflectance that a calibration uses too. A FitStart brings what is known
 * beforehand, such as starting values, a model error and a prior, and the options are laid over
 * it. Order matters: general bounds come before single ones, and the free list before the fixed
 * values. fitSettingsFrom validates the outcome, while unvalidatedFitSettingsFrom leaves that to a
 * caller that has more to change.
 */
#include "settings/fit_settings_from.h"

#include <cctype>
#include <limits>

#include "data/wavelength_window_list.h"
#include "settings/option_error.h"
#include "settings/option_values.h"
#include "text/number_text.h"
#include "text/trimmed_text.h"

namespace foliara {

// given is the text to quote in the error and plays no part in the lookup. The index is the
// distance from the start of kParameterTable, so findParameter has to return a pointer into that
// same table.
std::size_t parameterIndexOf(std::string_view name, Option option, const std::string& given) {
    const ParameterInfo* info = findParameter(name);
    if (!info) throw OptionError(option, OptionRule::UnknownParameter, given, std::string(name));
    return static_cast<std::size_t>(info - kParameterTable.data());
}

// otherwise is the answer only where Use is absent; an unknown word throws. Case and order of the
// letters do not matter: rt, Tr and TR all give Both.
FitQuantities quantitiesFrom(const OptionRecord& options, FitQuantities otherwise) {
    const OptionValue* value = options.find(Option::Use);
    if (!value) return otherwise;
    const std::string& text = textOf(*value, Option::Use);
    std::string upper(text);
    // The cast to unsigned char is needed because toupper is undefined for a negative char other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "R") return FitQuantities::Reflectance;
    if (upper == "T") return FitQuantities::Transmittance;
    if (upper == "RT" || upper == "TR") return FitQuantities::Both;
    throw OptionError(Option::Use, OptionRule::NotQuantity, text, text);
}

std::vector<WavelengthWindow> windowsFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Exclude);
    if (!value) return {};
    // Windows that arrive already built are returned as they are and do not pass through the
    // parser and its refusal of reversed ones.
    if (const auto* windows = std::get_if<std::vector<WavelengthWindow>>(value)) return *windows;
    const std::string& text = textOf(*value, Option::Exclude);
    try {
        return parseWindowList(text);
    } catch (const WindowListError& e) {
        // The list parser knows nothing of options, so its error is translated here: the whole
        // text becomes the given one, and e.part points at the piece that failed.
        throw OptionError(Option::Exclude, e.reversed ? OptionRule::WindowReversed : OptionRule::NotWindow, text, e.part);
    }
}

namespace {

// Fix as NAME=VALUE texts (each its own given) or names with numbers.
std::vector<std::pair<std::size_t, double>> fixedValuesFrom(const OptionRecord& options) {
    // Order and repeats are kept, so for a parameter given twice the later value is the one set
    // last.
    std::vector<std::pair<std::size_t, double>> fixed;
    const OptionValue* value = options.find(Option::Fix);
    if (!value) return fixed;
    if (const auto* named = std::get_if<std::vector<NamedNumber>>(value)) {
        for (const NamedNumber& n : *named) fixed.emplace_back(parameterIndexOf(n.name, Option::Fix, ""), n.value);
        return fixed;
    }
    for (const std::string& setting : textsOf(*value, Option::Fix)) {
        auto equals = setting.find('=');
        if (equals == std::string::npos) throw OptionError(Option::Fix, OptionRule::NotNameValue, setting, setting);
        // Spaces around the name and the number are dropped before either is read, so a = 1.5
        // means the same as a=1.5.
        std::size_t k = parameterIndexOf(trimmed(std::string_view(setting).substr(0, equals)), Option::Fix, setting);
        std::string_view text = trimmed(std::string_view(setting).substr(equals + 1));
        double number = 0;
        if (!parseFiniteDecimal(text, number))
            throw OptionError(Option::Fix, OptionRule::NotNumber, setting, std::string(text));
        fixed.emplace_back(k, number);
    }
    return fixed;
}

// One end of NAME=LO:HI: a finite number, or for the upper end inf (or
// nothing) for no bound.
bool boundEnd(std::string_view text, bool upper, double& value) {
    text = trimmed(text);
    // Only the upper end may be open. For a lower end, inf goes on to parseFiniteDecimal, which
    // takes finite numbers only.
    if (upper && (text.empty() || text == "inf" || text == "+inf")) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    return parseFiniteDecimal(text, value);
}

// Bounds as texts, in order: physical or valid for every parameter,
// NAME=LO:HI for one. Python's {name: (lo, hi)} arrives as the texts.
void applyBounds(const OptionRecord& options, FitSettings& settings) {
    const OptionValue* value = options.find(Option::Bounds);
    if (!value) return;
    // A later item overrides an earlier one, and physical or valid resets every parameter. So
    // physical followed by a=1:5 keeps the single bound, while the reverse order loses it.
    for (const std::string& spec : textsOf(*value, Option::Bounds)) {
        std::string_view text = trimmed(spec);
        if (text == "physical") {
            settings.bounds = physicalDomains();
            continue;
        }
        if (text == "valid") {
            settings.bounds = validRanges();
            continue;
        }
        // The colon is sought after the equals sign. In a=1:5, equals is 1 and colon is 3, so the
        // lower end is the one character from position 2 and the upper end starts at 4.
        const auto equals = text.find('='), colon = text.find(':', equals == std::string_view::npos ? 0 : equals);
        if (equals == std::string_view::npos || colon == std::string_view::npos)
            throw OptionError(Option::Bounds, OptionRule::NotBounds, spec, spec);
        const std::size_t k = parameterIndexOf(trimmed(text.substr(0, equals)), Option::Bounds, spec);
        ParameterBounds bounds{0, 0};
        if (!boundEnd(text.substr(equals + 1, colon - equals - 1), false, bounds.lower) ||
            !boundEnd(text.substr(colon + 1), true, bounds.upper))
            throw OptionError(Option::Bounds, OptionRule::NotBounds, spec, spec);
        settings.setBounds(k, bounds);
    }
}

// none, or set (the default): the set's prior, where it carries one.
StructurePrior priorFrom(const OptionRecord& options, const StructurePrior& set) {
    const OptionValue* value = options.find(Option::Prior);
    if (!value) return set;
    const std::string& text = textOf(*value, Option::Prior);
    const std::string_view word = trimmed(text);
    if (word == "none") return {};
    if (word == "set") return set;
    throw OptionError(Option::Prior, OptionRule::NotPrior, text, text);
}

}  // namespace

// An absent option and the word free both return the default surface untouched; a number clears
// free and becomes the value.
SurfaceReflectance surfaceFrom(const OptionRecord& options) {
    SurfaceReflectance surface;
    const OptionValue* value = options.find(Option::SurfaceReflectance);
    if (!value) return surface;
    const std::string given = givenText(*value);
    double number = 0;
    if (const auto* text = std::get_if<std::string>(value)) {
        if (trimmed(*text) == "free") return surface;
        if (!parseFiniteDecimal(trimmed(*text), number))
            throw OptionError(Option::SurfaceReflectance, OptionRule::NotSurfaceReflectance, given, *text);
    } else {
        number = numberOf(*value, Option::SurfaceReflectance);
    }
    // The negated form also refuses a NaN, which fails both comparisons. The ends 0 and 1 are
    // accepted.
    if (!(number >= 0 && number <= 1))
        throw OptionError(Option::SurfaceReflectance, OptionRule::NotSurfaceReflectance,
                          given.empty() ? generalText(number) : given, given.empty() ? generalText(number) : given,
                          !given.empty());
    surface.free = false;
    surface.value = number;
    return surface;
}

// values and use are not filled from the calibration and keep the defaults of FitStart.
FitStart fitStartOf(const SetCalibration& calibration) {
    FitStart start;
    start.cellDiameter = calibration.cellDiameter;
    start.modelError = calibration.modelError;
    start.prior = calibration.prior;
    start.physicalBounds = calibration.physicalBounds;
    return start;
}

FitSettings fitSettingsFrom(const OptionRecord& options, const FitStart& start) {
    FitSettings settings = unvalidatedFitSettingsFrom(options, start);
    validateSettings(settings);
    return settings;
}

FitSettings unvalidatedFitSettingsFrom(const OptionRecord& options, const FitStart& start) {
    FitSettings settings;
    // The physical domains are only a starting point: applyBounds runs next, so an explicit Bounds
    // option has the last word, even over NoRangeCheck.
    if (flagOf(options, Option::NoRangeCheck) || start.physicalBounds) settings.bounds = physicalDomains();
    applyBounds(options, settings);
    settings.values = start.values;
    // The start's separate cell diameter, where present, replaces the one within its values; a Fix
    // option can still replace it further down.
    if (start.cellDiameter) settings.values.cellDiameter = *start.cellDiameter;
    settings.modelError = start.modelError;
    if (const OptionValue* free = options.find(Option::Free)) {
        std::vector<std::size_t> indices;
        const std::string given = givenText(*free);
        for (const std::string& name : namesOf(*free, Option::Free))
            indices.push_back(parameterIndexOf(name, Option::Free, given));
        // The list is passed on whole because the call also fixes every parameter the list leaves
        // out.
        settings.setFreeOnly(indices);
    }
    // The fixed values after the free list, which fixes what it leaves out;
    // a value no leaf holds is refused before it is taken for a range's.
    const ContentUnits units = unitsFrom(options);
    const bool checked = !flagOf(options, Option::NoRangeCheck);
    for (auto [k, value] : fixedValuesFrom(options)) {
        // The check sees the number in the units it was given in, so it has to come before
        // modelValue converts it.
        if (checked) refuseImplausibleContent(Option::Fix, k, value, units);
        settings.setFixed(k, modelValue(k, value, units));
    }
    settings.exclude = windowsFrom(options);
    settings.use = quantitiesFrom(options, start.use);
    settings.surface = surfaceFrom(options);
    settings.prior = priorFrom(options, start.prior);
    // Follows the prior actually taken, after the Prior option has been applied, and not the one
    // in start.
    settings.contentLimits = settings.prior.present;
    return settings;
}

}  // namespace foliara
