/*
 * Converts leaf contents between the model's units and the field's, names those units, and words
 * the refusal of a content no leaf holds. Conversions go through unitFactor, which is 1 for model
 * units and for a parameter without a field unit, so the whole-record functions can run over every
 * parameter alike. The index k is a position in kParameterTable and is not checked, so it must
 * stay below kParameterCount.
 */
#include "model/field_units.h"

#include <cstdio>

namespace foliara {

std::string_view unitsName(ContentUnits units) { return units == ContentUnits::Field ? "field" : "model"; }

std::optional<ContentUnits> unitsNamed(std::string_view name) {
    if (name == "model") return ContentUnits::Model;
    if (name == "field") return ContentUnits::Field;
    return std::nullopt;
}

std::string unitsChoiceText() {
    return "model (the parameter table's units: mg/m², g/m²) or field (µg/cm², g/cm²)";
}

const FieldUnit* fieldUnitOf(std::size_t k) {
    // Rows are matched by member pointer, so the two tables need not share an order or a length.
    for (const FieldUnit& unit : kFieldUnitTable)
        if (unit.member == kParameterTable[k].member) return &unit;
    return nullptr;
}

double unitFactor(std::size_t k, ContentUnits units) {
    const FieldUnit* unit = units == ContentUnits::Field ? fieldUnitOf(k) : nullptr;
    return unit ? unit->factor : 1;
}

std::string unitText(std::size_t k, ContentUnits units) {
    const FieldUnit* unit = units == ContentUnits::Field ? fieldUnitOf(k) : nullptr;
    return std::string(unit ? unit->cfUnit : kParameterTable[k].unit);
}

double modelValue(std::size_t k, double given, ContentUnits units) {
    return given * unitFactor(k, units);
}

double givenValue(std::size_t k, double model, ContentUnits units) {
    return model / unitFactor(k, units);
}

LeafParameters inModelUnits(LeafParameters given, ContentUnits units) {
    // The record is a copy and carries no mark of its units, so converting it twice would scale it
    // twice: water 0.01 g/cm² becomes 100 g/m², then 1,000,000.
    for (std::size_t k = 0; k < kParameterCount; ++k)
        given.*kParameterTable[k].member = modelValue(k, given.*kParameterTable[k].member, units);
    return given;
}

LeafParameters inGivenUnits(LeafParameters model, ContentUnits units) {
    for (std::size_t k = 0; k < kParameterCount; ++k)
        model.*kParameterTable[k].member = givenValue(k, model.*kParameterTable[k].member, units);
    return model;
}

namespace {

// Six significant digits: a hint's converted value, not a value to read back.
std::string hintNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

}  // namespace

std::optional<std::string> implausibleContent(std::size_t k, double given, ContentUnits units,
                                              const UnitsHints& hints) {
    const FieldUnit* unit = fieldUnitOf(k);
    // Written as a negation so that NaN also leaves here, along with zero and negative values.
    if (!unit || !(given > 0)) return std::nullopt;
    const std::string head = std::string(kParameterTable[k].field) + "=" + generalText(given) + " ";
    if (units == ContentUnits::Model && given < unit->leastLeaf)
        return head + std::string(unit->modelText) + ": far below any leaf; " + generalText(given) + " " +
               std::string(unit->spoken) + " is " + hintNumber(given * unit->factor) + " " +
               std::string(unit->modelText) + " (" + std::string(hints.field) + ")";
    // mostLeaf is in model units, so the value is converted before the comparison: chlorophyll 350
    // µg/cm² is 3500 mg/m², above 2000, and the hint reads 350 mg/m² as 35 µg/cm².
    if (units == ContentUnits::Field && given * unit->factor > unit->mostLeaf)
        return head + std::string(unit->text) + ": far above any leaf; " + generalText(given) + " " +
               std::string(unit->modelText) + " is " + hintNumber(given / unit->factor) + " " +
               std::string(unit->text) + " (" + std::string(hints.model) + ")";
    return std::nullopt;
}

}  // namespace foliara
