#pragma once
// What `foliara-cli fit` writes: FITS.csv, one row per spectrum, and the
// JSON report with the covariance and correlation of every fit.

#include <string>
#include <vector>

#include "inversion/spectrum_fit.h"

namespace foliara::cli {

// One fitted spectrum and where it came from.
struct FitRecord {
    std::string source;                // file name, or the row number of a table
    std::vector<std::string> carried;  // the table's other cells
    FitResult result;
};

// The carried columns' names, "input_" before those that would clash with
// an output column.
std::vector<std::string> carriedColumnNames(const std::vector<std::string>& carried,
                                            const FitSettings& settings);

// source, the carried columns (prefixed with "input_" where they would
// clash with an output column), status, samples, rmse_R, rmse_T, the nine
// parameters, <name>_se of the free ones, evaluations.
std::string fitsHeader(const std::vector<std::string>& carried, const FitSettings& settings);
std::string fitsRow(const FitRecord& record, const FitSettings& settings);

// The whole report as one JSON document.
std::string fitsJson(const std::vector<FitRecord>& records, const FitSettings& settings);

}  // namespace foliara::cli
