#pragma once
// What a fit reports besides its table (report/fits_table.h): the JSON
// report with the covariance and correlation of every fit, the same from
// `foliara-cli fit --json` and the window's results box.

#include <string>
#include <vector>

#include "inversion/spectrum_fit.h"
#include "model/field_units.h"

namespace foliara {

// One fitted spectrum and where it came from.
struct FitRecord {
    std::string source;                // file name, or the row number of a table
    std::vector<std::string> carried;  // the table's other cells
    FitResult result;
};

// The whole report as one JSON document, the contents, their standard
// errors and covariances in `units`.
std::string fitsJson(const std::vector<FitRecord>& records, const FitSettings& settings,
                     ContentUnits units = ContentUnits::Model);

}  // namespace foliara
