#pragma once
// The nine leaf parameters and the one table that describes them (unit,
// default, closed valid range, physical domain, panel format, whether a fit
// estimates it by default). The panel, the dialogs, the
// command line, the batch reader and the Python module all read this table.

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/parameter_row.h"

namespace foliara {

struct LeafParameters {
    double cellDiameter = 40;             // micrometres, 20..100
    double airSpaceDeterminant = 0.045;   // dimensionless, 0.01..0.1
    double leafThickness = 1.6;           // unit layers, 1..10
    double chlorophyllContent = 200;      // mg/m2, 0..600
    double waterContent = 100;            // g/m2, 0..500
    double ligninCelluloseContent = 40;   // g/m2, 10..80
    double nitrogenContent = 1;           // g/m2, 0..2
    double albinoAbsorption = 2;          // dimensionless, 0..10
    double baselineAbsorption = 0.0005;   // dimensionless, 0.0004..0.01

    bool operator==(const LeafParameters&) const = default;
};

using ParameterInfo = ParameterRow<LeafParameters>;

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// In the record's field order.
//
// The physical domain: the model's formulas need a > 0 (the cell's
// transmission divides by a*a), so a positive cell diameter, an air-space
// determinant in (0, 1] (a share of the cell's surface) and at least one
// layer (a stack of N - 1 unit layers); the smallest positive values are kept
// finite so that a fit's step can land on them. Contents and absorptions only
// need to be non-negative.
//
// Free by default: all but cellDiameter, which multiplies every absorption
// term of a cell and so cannot be told apart from all of them together.
inline constexpr auto kParameterTable = std::to_array<ParameterInfo>({
    {"cellDiameter", "um", "average leaf cell diameter", 40, 20, 100, 1e-6, kUnbounded, "%5.1f", &LeafParameters::cellDiameter, false},
    {"airSpaceDeterminant", "1", "intercellular air space determinant", 0.045, 0.01, 0.1, 1e-9, 1, "%5.2f", &LeafParameters::airSpaceDeterminant, true},
    {"leafThickness", "1", "leaf thickness in unit layers", 1.6, 1, 10, 1, kUnbounded, "%5.1f", &LeafParameters::leafThickness, true},
    {"chlorophyllContent", "mg m-2", "chlorophyll content", 200, 0, 600, 0, kUnbounded, "%5.1f", &LeafParameters::chlorophyllContent, true},
    {"waterContent", "g m-2", "water content", 100, 0, 500, 0, kUnbounded, "%5.1f", &LeafParameters::waterContent, true},
    {"ligninCelluloseContent", "g m-2", "lignin and cellulose content", 40, 10, 80, 0, kUnbounded, "%5.1f", &LeafParameters::ligninCelluloseContent, true},
    {"nitrogenContent", "g m-2", "nitrogen content", 1, 0, 2, 0, kUnbounded, "%5.1f", &LeafParameters::nitrogenContent, true},
    {"albinoAbsorption", "1", "albino leaf (visible) absorption", 2, 0, 10, 0, kUnbounded, "%5.1f", &LeafParameters::albinoAbsorption, true},
    {"baselineAbsorption", "1", "linear (baseline) absorption", 0.0005, 0.0004, 0.01, 0, kUnbounded, "%5.4f", &LeafParameters::baselineAbsorption, true},
});

inline constexpr std::size_t kParameterCount = kParameterTable.size();
static_assert(sizeof(LeafParameters) == kParameterCount * sizeof(double),
              "every field of LeafParameters has its row in kParameterTable");

// The record's initial values are the table's defaults, inside the domain.
static_assert(defaultsInDomain(kParameterTable));

// "cellDiameter, airSpaceDeterminant, ...": the field names in table order.
std::string fieldList();

// The table row of a field name, in any case (CHLOROPHYLLCONTENT), or nullptr.
const ParameterInfo* findParameter(std::string_view field);

// The message for the first parameter, in table order, that lies outside its range.
std::optional<std::string> firstRangeViolation(const LeafParameters& parameters);

// Up to fifteen significant digits, as in "0.0004" or "1e-07" (seventeen
// where fifteen would not read back to the same double).
std::string generalText(double value);

// The shortest decimal text that reads back to the same double ("0.045", "1e-07").
std::string shortestText(double value);

}  // namespace foliara
