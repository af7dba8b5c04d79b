/*
 * Builds the settings of a canopy fit by dividing one record of options between the leaf and the
 * canopy. List items whose name is in the canopy's table stay here; the rest go into a copy of the
 * record, which the leaf fit's reader turns into settings, so an unknown name is refused there.
 * The canopy's bounds and fixed values are then applied, and the whole is validated last. A
 * separate function puts a refusal of such settings into words.
 */
#include "settings/canopy_fit_settings_from.h"

#include "settings/canopy_settings_from.h"
#include "settings/option_error.h"
#include "settings/option_values.h"
#include "text/number_text.h"
#include "text/quoted_input.h"

namespace foliara {
namespace {

// The name a list item is of: NAME in NAME=VALUE or NAME=LO:HI, the item itself otherwise.
std::string nameOf(const std::string& item) { return item.substr(0, item.find('=')); }

// The items of a list option, split into the leaf's and the canopy's.
struct SplitList {
    std::vector<std::string> leaf, canopy;
};

// names tells how the value is read: as names for Free, as texts for Fix and Bounds. Order is kept
// within each half, which matters for bounds, where a later item overrides an earlier one. Words
// such as physical are no canopy parameter and so land in the leaf's half.
SplitList splitByTable(const OptionValue& value, Option option, bool names) {
    SplitList split;
    for (const std::string& item : names ? namesOf(value, option) : textsOf(value, option))
        (findCanopyParameter(nameOf(item)) ? split.canopy : split.leaf).push_back(item);
    return split;
}

// Reads from position from to the end of item, so whatever follows the number must be cut off by
// the caller, as is done for a lower bound.
double numberIn(const std::string& item, std::size_t from, Option option) {
    double number = 0;
    std::string text = item.substr(from);
    if (!parseFiniteDecimal(text, number)) throw OptionError(option, OptionRule::NotNumber, item, text);
    return number;
}

}  // namespace

CanopyFitSettings canopyFitSettingsFrom(const OptionRecord& options, const FitStart& start,
                                        const SampleArray& drySoil, const SampleArray& wetSoil) {
    CanopyFitSettings s;
    s.model = canopySettingsFrom(options);
    s.drySoil = drySoil;
    s.wetSoil = wetSoil;
    if (const OptionValue* use = options.find(Option::Use)) {
        const std::string& text = textOf(*use, Option::Use);
        if (text == "rtoc") s.reading = CanopyReading::rtoc;
        else if (text == "rsot") s.reading = CanopyReading::rsot;
        else throw OptionError(Option::Use, OptionRule::NotCanopyReading, text, text);
    }
    // The leaf's part as a leaf fit reads it, from the items that name the
    // leaf's parameters.
    OptionRecord leafOptions = options;
    // Use may hold rtoc or rsot, which the leaf's reader would refuse as no quantity, so the copy
    // always says R.
    leafOptions.set(Option::Use, std::string("R"));
    if (const OptionValue* free = options.find(Option::Free)) {
        SplitList split = splitByTable(*free, Option::Free, true);
        leafOptions.set(Option::Free, split.leaf);
        // A free list is complete for the canopy as well: if it names leaf parameters only, no
        // canopy parameter is free. Without the option, canopyFree keeps its default.
        s.canopyFree.fill(false);
        for (const std::string& name : split.canopy)
            s.canopyFree[static_cast<std::size_t>(findCanopyParameter(name) - kCanopyParameterTable.data())] = true;
    } else {
        // The canopy fit's default free leaf parameters are written out by name; otherwise the
        // leaf's reader would fall back on the defaults of a leaf fit.
        std::vector<std::string> leafDefault;
        for (std::size_t k = 0; k < kParameterCount; ++k)
            if (CanopyFitSettings::defaultLeafSettings().free[k]) leafDefault.emplace_back(kParameterTable[k].field);
        leafOptions.set(Option::Free, leafDefault);
    }
    std::vector<std::string> canopyFixed, canopyBounds;
    std::vector<NamedNumber> canopyNumbers;  // the values of a front end that gives them as numbers
    if (const OptionValue* fix = options.find(Option::Fix)) {
        if (const auto* named = std::get_if<std::vector<NamedNumber>>(fix)) {
            std::vector<NamedNumber> leafNumbers;
            for (const NamedNumber& n : *named) (findCanopyParameter(n.name) ? canopyNumbers : leafNumbers).push_back(n);
            // Set even when no leaf value is left, because the copy still holds the full list and
            // the leaf's reader would refuse the canopy names in it.
            leafOptions.set(Option::Fix, leafNumbers);
        } else {
            SplitList split = splitByTable(*fix, Option::Fix, false);
            leafOptions.set(Option::Fix, split.leaf);
            canopyFixed = split.canopy;
        }
    }
    if (const OptionValue* bounds = options.find(Option::Bounds)) {
        SplitList split = splitByTable(*bounds, Option::Bounds, false);
        leafOptions.set(Option::Bounds, split.leaf);
        canopyBounds = split.canopy;
    }
    // The unvalidated reader is used because the lines below still change what it returns.
    s.leaf = unvalidatedFitSettingsFrom(leafOptions, start);
    // From here the canopy fit overrules the record and the start: a SurfaceReflectance option,
    // for instance, is read and then replaced by a fixed 0.
    s.leaf.use = FitQuantities::Reflectance;
    s.leaf.surface = {false, 0};
    s.leaf.modelError = {};  // a single leaf's error; a canopy's is not known
    s.leaf.prior = {};
    // The leaf's reader derived this from the prior it had read, so clearing the prior does not
    // reset it.
    s.leaf.contentLimits = false;

    // The canopy's part: the physical domain where the leaf's bounds are,
    // then each NAME=LO:HI and NAME=VALUE.
    if (flagOf(options, Option::NoRangeCheck) || s.leaf.bounds == physicalDomains()) s.canopyBounds = canopyPhysicalDomains();
    for (const std::string& item : canopyBounds) {
        // Without an equals sign, equals is npos and the search from there finds no colon, so the
        // one test below catches either sign missing. In leafAreaIndex=0:8, equals is 13 and colon
        // 15: the lower end is read from position 14 of the text cut before the colon, the upper
        // from 16.
        std::size_t equals = item.find('='), colon = item.find(':', equals);
        if (colon == std::string::npos) throw OptionError(Option::Bounds, OptionRule::NotBounds, item, item);
        const CanopyParameterInfo* info = findCanopyParameter(nameOf(item));
        std::string upper = item.substr(colon + 1);
        double lo = numberIn(item.substr(0, colon), equals + 1, Option::Bounds);
        // Only the upper end may be empty or inf; the lower end has to be a finite number.
        double hi = upper.empty() || upper == "inf" ? kUnbounded : numberIn(item, colon + 1, Option::Bounds);
        s.canopyBounds[static_cast<std::size_t>(info - kCanopyParameterTable.data())] = {lo, hi};
    }
    for (const std::string& item : canopyFixed) {
        std::size_t equals = item.find('=');
        if (equals == std::string::npos) throw OptionError(Option::Fix, OptionRule::NotNameValue, item, item);
        const CanopyParameterInfo* info = findCanopyParameter(nameOf(item));
        s.setCanopyFixed(static_cast<std::size_t>(info - kCanopyParameterTable.data()), numberIn(item, equals + 1, Option::Fix));
    }
    // At most one of canopyFixed and canopyNumbers is filled, depending on the form Fix came in.
    // Both are set after the bounds and the free list.
    for (const NamedNumber& n : canopyNumbers)
        s.setCanopyFixed(static_cast<std::size_t>(findCanopyParameter(n.name) - kCanopyParameterTable.data()), n.value);
    validateCanopySettings(s);
    return s;
}

std::string canopyFitRefusalText(const CanopyFitSettingsError& e) {
    std::string name(kCanopyParameterTable[e.parameter.index].field);
    if (!e.parameter.canopy) name = std::string(kParameterTable[e.parameter.index].field);
    std::string bounds = generalText(e.bounds.lower) + " to " + generalText(e.bounds.upper);
    // Rules not listed share one general sentence, which does not name the parameter.
    switch (e.rule) {
    case FitRule::BoundsReversed: return name + "'s bounds " + bounds + " are reversed: give the lower first";
    case FitRule::BoundsOutsideDomain: return name + "'s bounds " + bounds + " leave its physical domain";
    case FitRule::FixedOutsideBounds:
        return name + " = " + generalText(e.value) + " lies outside its bounds " + bounds;
    default: return "the canopy fit's settings were refused";
    }
}

}  // namespace foliara
