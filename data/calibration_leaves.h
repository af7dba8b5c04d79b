#pragma once
// The measured leaves a calibration learns from: a table of contents, one
// row a leaf, whose `file` column names the leaf's spectrum (beside the
// table) and whose content columns give what was measured on it.
//
// Which column gives which parameter is kContentColumns below, the one
// table of that mapping; a caller may map other columns. A cell left empty
// is a content not measured on that leaf.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/measured_spectrum_reader.h"
#include "model/error.h"
#include "model/field_units.h"
#include "model/measured_leaf.h"

namespace foliara {

struct ContentColumn {
    std::string_view column;  // in the contents table
    std::string_view parameter;  // the leaf parameter it gives, in its unit
    std::string_view meaning;
};

// The model has one term for the leaf's structural dry matter (its lignin
// and cellulose spectrum); it is calibrated to the dry mass per area, which
// every leaf of a laboratory set carries, so that the spectrum learns the
// absorption of all the dry matter that is not protein.
inline constexpr std::array<ContentColumn, 4> kContentColumns{{
    {"chlorophyll_mg_m2", "chlorophyllContent", "chlorophyll a+b, mg m-2"},
    {"water_g_m2", "waterContent", "water (equivalent water thickness), g m-2"},
    {"dry_matter_g_m2", "ligninCelluloseContent", "dry matter per leaf area, g m-2"},
    {"nitrogen_g_m2", "nitrogenContent", "nitrogen, g m-2"},
}};

struct ContentsTableOptions {
    // (parameter field, column) pairs; the defaults are kContentColumns.
    std::vector<std::pair<std::string, std::string>> columns;
    std::string fileColumn = "file";
    std::string groupColumn = "species";  // leaves of one group are held out together
    SpectrumReadOptions read;
    // The units of each parameter's column (by table index): the default
    // columns are named for the model's; and the words of the options that
    // name them in a refusal of a content no leaf holds.
    std::array<ContentUnits, kParameterCount> units{};
    UnitsHints unitsHints{"--units field", "--units model"};

    ContentsTableOptions();
};

// The table could not be read, a column is missing, a cell is no number, a
// leaf has no content or its spectrum was refused: the message names the
// file, and the line and the column where there is one.
struct CalibrationLeavesError : Error {
    explicit CalibrationLeavesError(const std::string& message, bool fileError = false)
        : Error(fileOrRefused(fileError), message) {}
};

// Every leaf of the table, or only the rows whose file is one of `only`
// (matched by the name without its folder). Throws CalibrationLeavesError.
std::vector<MeasuredLeaf> readCalibrationLeaves(const std::string& contentsPath,
                                                const std::vector<std::string>& only,
                                                const ContentsTableOptions& options);

}  // namespace foliara
