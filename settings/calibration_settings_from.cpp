/*
 * Turns a record of options into the settings of a calibration, into the reading rules of its
 * contents table and into the list of leaves to use. Readers begin with default-constructed
 * settings and lay the options over them; a list such as Spectra or LeafFree replaces the default
 * choice instead of adding to it. Quantities, windows and surface reflectance go through the
 * functions a leaf fit uses, so they are spelled alike in both. A value that breaks a rule here
 * leaves as an OptionError carrying the option, the rule and the text to quote.
 */
#include "settings/calibration_settings_from.h"

#include <algorithm>
#include <cmath>

#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "settings/fit_settings_from.h"
#include "settings/option_error.h"
#include "settings/option_values.h"
#include "text/number_text.h"

namespace foliara {
namespace {

// The kAbsorbers index of a coefficient spectrum's name (pigment, water, ...).
std::size_t absorberOf(const std::string& name, const std::string& given) {
    // The match is by spectrum, so the index follows the order of kAbsorbers and not the table
    // findSpectrum looks in. A known spectrum that is no absorber runs out of the loop and is
    // refused like an unknown name.
    if (const SpectrumInfo* info = findSpectrum(name))
        for (std::size_t j = 0; j < kSpectrumCount; ++j)
            if (kAbsorbers[j].spectrum == info->spectrum) return j;
    throw OptionError(Option::Spectra, OptionRule::UnknownSpectrum, given, name);
}

// The index in kStructureParameters of a structure parameter's name.
std::size_t structureOf(const std::string& name, const std::string& given) {
    // s is the position within kStructureParameters, which is how leafFree is indexed; the number
    // stored there is the index into kParameterTable. Mixing the two would free the wrong
    // parameter.
    for (std::size_t s = 0; s < kStructureParameters.size(); ++s)
        if (kParameterTable[kStructureParameters[s]].field == name) return s;
    throw OptionError(Option::LeafFree, OptionRule::NotStructure, given, name);
}

// An absent option and the word auto both give nullopt. A number may come as text or as a number,
// and both forms meet the same check at the end.
std::optional<double> smoothnessFrom(const OptionRecord& options) {
    const OptionValue* value = options.find(Option::Smoothness);
    if (!value) return std::nullopt;
    double number = 0;
    const std::string given = givenText(*value);
    if (const auto* text = std::get_if<std::string>(value)) {
        if (*text == "auto") return std::nullopt;
        if (!parseNumber(*text, number)) throw OptionError(Option::Smoothness, OptionRule::NotSmoothness, given, *text);
    } else {
        number = numberOf(*value, Option::Smoothness);
    }
    // A NaN is not below 0, so the finite test is what stops it; 0 itself is accepted. Where given
    // is empty, the number's own text is quoted in its place.
    if (!std::isfinite(number) || number < 0)
        throw OptionError(Option::Smoothness, OptionRule::NotSmoothness, given.empty() ? generalText(number) : given,
                          "", !given.empty());
    return number;
}

}  // namespace

CalibrationSettings calibrationSettingsFrom(const OptionRecord& options) {
    CalibrationSettings settings;
    if (const OptionValue* spectra = options.find(Option::Spectra)) {
        // Cleared first, so that the list names exactly the free spectra: with water alone, only
        // water's entry ends up true.
        settings.freeSpectra.fill(false);
        for (const std::string& name : namesOf(*spectra, Option::Spectra))
            settings.freeSpectra[absorberOf(name, givenText(*spectra))] = true;
    }
    // The stated entries are held unless FreeStated asks otherwise; with the flag, held keeps its
    // default.
    if (!flagOf(options, Option::FreeStated)) settings.held = statedEntryMask();
    settings.smoothness = smoothnessFrom(options);
    if (const OptionValue* folds = options.find(Option::Folds)) {
        long long count = integerOf(*folds, Option::Folds);
        if (count < 2) throw OptionError(Option::Folds, OptionRule::TooFewFolds, std::to_string(count), "", false);
        // The cap is applied to the long long before the cast, so 5,000,000,000 folds become
        // 1,000,000 instead of overflowing int.
        settings.folds = static_cast<int>(std::min<long long>(count, 1'000'000));
    }
    settings.use = quantitiesFrom(options, FitQuantities::Available);
    settings.exclude = windowsFrom(options);
    settings.surface = surfaceFrom(options);
    settings.floorAtZero = !flagOf(options, Option::NoFloor);
    if (const OptionValue* leafFree = options.find(Option::LeafFree)) {
        settings.leafFree.fill(false);
        for (const std::string& name : namesOf(*leafFree, Option::LeafFree))
            settings.leafFree[structureOf(name, givenText(*leafFree))] = true;
    }
    if (const OptionValue* diameter = options.find(Option::CellDiameter)) {
        double value = numberOf(*diameter, Option::CellDiameter);
        // Written as a negation because a NaN fails every comparison: it is refused here along
        // with 0 and negative values. Infinity is above 0 and needs the second test.
        if (!(value > 0) || !std::isfinite(value))
            throw OptionError(Option::CellDiameter, OptionRule::NotPositive, generalText(value), "", false);
        settings.start.cellDiameter = value;
    }
    settings.diameterFree = !flagOf(options, Option::FixDiameter);
    if (const OptionValue* weight = options.find(Option::PriorWeight)) {
        const double value = numberOf(*weight, Option::PriorWeight);
        // Unlike a cell diameter, a weight of exactly 0 is accepted.
        if (!(value >= 0) || !std::isfinite(value))
            throw OptionError(Option::PriorWeight, OptionRule::NotWeight, generalText(value), "", false);
        settings.priorWeight = value;
    }
    settings.threads = threadsFrom(options);
    return settings;
}

// Content replaces the columns of the parameters it names; the others keep their default columns
// and units. The Units option reaches mapped parameters only, so without Content it changes
// nothing in the table.
ContentsTableOptions contentsOptionsFrom(const OptionRecord& options, std::string_view percentWord,
                                         UnitsHints unitsHints) {
    ContentsTableOptions table;
    const ContentUnits units = unitsFrom(options);
    table.unitsHints = unitsHints;
    if (const OptionValue* group = options.find(Option::GroupColumn))
        table.groupColumn = textOf(*group, Option::GroupColumn);
    table.read = {flagOf(options, Option::Percent), std::string(percentWord)};
    const OptionValue* content = options.find(Option::Content);
    if (!content) return table;
    std::vector<NamedText> columns;
    if (const auto* named = std::get_if<std::vector<NamedText>>(content)) {
        columns = *named;
    } else {
        for (const std::string& mapping : textsOf(*content, Option::Content)) {
            // The split is at the first equals sign, so a column heading may contain one: a=b=c
            // maps parameter a to column b=c.
            auto equals = mapping.find('=');
            if (equals == std::string::npos)
                throw OptionError(Option::Content, OptionRule::NotParameterColumn, mapping, mapping);
            columns.push_back({mapping.substr(0, equals), mapping.substr(equals + 1)});
        }
    }
    for (const NamedText& column : columns) {
        const std::size_t k = parameterIndexOf(column.name, Option::Content,
                                               std::get_if<std::string>(content) || std::get_if<std::vector<std::string>>(content)
                                                   ? column.name + "=" + column.text
                                                   : "");
        const std::string field(kParameterTable[k].field);
        // Erasing before adding means that a parameter mapped twice keeps only its last column,
        // and that an empty text removes the default column too.
        std::erase_if(table.columns, [&](const auto& c) { return c.first == field; });
        // An empty column: the parameter is not measured, estimated per leaf.
        if (!column.text.empty()) table.columns.emplace_back(field, column.text);
        // The columns named for the model's units are read in them; a column
        // mapped is in the units the options say.
        table.units[k] = units;
    }
    return table;
}

std::vector<std::string> measuredLeavesFrom(const OptionRecord& options) {
    const OptionValue* measured = options.find(Option::Measured);
    if (!measured) return {};
    return textsOf(*measured, Option::Measured);
}

}  // namespace foliara
