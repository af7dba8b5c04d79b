#pragma once
// foliara-cli fit -o FITS.nc: what FITS.csv holds, as netCDF columns over the
// dimension spectrum, named and described as foliara.fit_batch(...,
// as_xarray=True) describes them: source, the carried columns (numbers where
// every cell is one, text otherwise), the nine parameters and <name>_se of
// the free ones with their units and long names, then the columns of
// kFitColumnTable.

#include <string>
#include <vector>

#include "cli/fit_report.h"
#include "data/netcdf_columns.h"

namespace foliara::cli {

class FitsColumns {
public:
    // carried: the header cells of the input table's other columns.
    FitsColumns(std::vector<std::string> carried, const FitSettings& settings);
    void add(const FitRecord& record);
    std::vector<NetcdfColumn> columns() const;

private:
    std::vector<std::string> carriedCells_;
    std::vector<std::string> carriedNames_;  // as FITS.csv names them
    FitSettings settings_;
    std::vector<std::string> sources_;
    std::vector<std::vector<std::string>> carried_;  // column by column
    std::vector<FitResult> results_;                 // without their matrices
};

}  // namespace foliara::cli
