#pragma once
// The units the field writes contents in, beside the model's: chlorophyll in
// µg/cm², water (or cm of water), lignin-cellulose and nitrogen in g/cm². One
// table, from which every conversion, unit label and implausible-unit hint
// derives; the other parameters have one unit only.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/leaf_parameters.h"

namespace foliara {

// model: the parameter table's units (mg/m², g/m²); field: those below.
enum class ContentUnits { Model, Field };

struct FieldUnit {
    double LeafParameters::*member;
    std::string_view modelText;  // the model's unit as a message writes it: "mg/m²"
    std::string_view text;       // the field unit as a message writes it: "µg/cm²"
    std::string_view cfUnit;     // the field unit as the CF conventions write it: "ug cm-2"
    std::string_view spoken;     // what a hint calls a value in it: "cm of water" for water
    double factor;               // model units in one field unit
    // What real leaves hold, in model units: a non-zero value below
    // leastLeaf or above mostLeaf is no leaf's.
    double leastLeaf;
    double mostLeaf;
};

// The limits are a few times beyond the contents measured on the 237 leaves
// of 60 species that the calibration and its validation use: chlorophyll
// 15.6-1067 mg/m², water 19-357 g/m², lignin-cellulose 3-50 g/m² (dry matter
// to 331 g/m²), nitrogen 0.37-2.8 g/m². In field units the same leaves'
// water, lignin-cellulose and nitrogen are 0.002-0.036, 0.0003-0.005 and
// 0.00004-0.0003 g/cm²: every one far below the least limit when taken for
// model units. Their chlorophyll, 1.5-107 µg/cm², reads as a pale leaf's
// mg/m² below 107 and no limit can tell it; a model value taken for field
// units (350 µg/cm², 100 g/cm²) is far above the most, since 1 µg/cm² =
// 10 mg/m² and 1 g/cm² = 10,000 g/m². The upper limits leave room for thick
// succulent leaves (2 cm of water).
inline constexpr auto kFieldUnitTable = std::to_array<FieldUnit>({
    {&LeafParameters::chlorophyllContent, "mg/m²", "µg/cm²", "ug cm-2", "µg/cm²", 10, 1, 2000},
    {&LeafParameters::waterContent, "g/m²", "g/cm²", "g cm-2", "cm of water", 1e4, 1, 2e4},
    {&LeafParameters::ligninCelluloseContent, "g/m²", "g/cm²", "g cm-2", "g/cm²", 1e4, 1, 2e4},
    {&LeafParameters::nitrogenContent, "g/m²", "g/cm²", "g cm-2", "g/cm²", 1e4, 0.01, 100},
});

// "model" or "field", as the options write them.
std::string_view unitsName(ContentUnits units);
std::optional<ContentUnits> unitsNamed(std::string_view name);
// What a units option takes, for a refusal of another name.
std::string unitsChoiceText();

// The field unit of the parameter of table index k, or nullptr for one
// with a single unit.
const FieldUnit* fieldUnitOf(std::size_t k);

// Model units in one unit of the parameter as given in `units` (1 where
// the parameter has a single unit).
double unitFactor(std::size_t k, ContentUnits units);

// The parameter's unit as the CF conventions write it, in `units`.
std::string unitText(std::size_t k, ContentUnits units);

// A value given in `units` in model units, and back.
double modelValue(std::size_t k, double given, ContentUnits units);
double givenValue(std::size_t k, double model, ContentUnits units);
LeafParameters inModelUnits(LeafParameters given, ContentUnits units);
LeafParameters inGivenUnits(LeafParameters model, ContentUnits units);

// The words that name each units option in a hint: "--units field".
struct UnitsHints {
    std::string_view field;
    std::string_view model;
};

// The refusal of a content given in `units` that no leaf holds, with the
// units it likely is in: "waterContent=0.012 g/m²: far below any leaf;
// 0.012 cm of water is 120 g/m² (--units field)"; nullopt for a leaf's
// value (0 is one: a content left out).
std::optional<std::string> implausibleContent(std::size_t k, double given, ContentUnits units,
                                              const UnitsHints& hints);

}  // namespace foliara
