#pragma once
// The table of fits that `foliara-cli fit` writes and the window's results
// box saves, one row per spectrum, in any
// format: source, the carried columns of the input table, the nine
// parameters and <name>_se of the free ones with their units and long
// names (as foliara.fit_batch(..., as_xarray=True) describes them), then
// the columns of kFitColumnTable. FITS.csv puts status, samples, rmse_R and
// rmse_T before the parameters and leaves cost out, as it always has; its
// last columns are evaluations, surface_reflectance and its _se.

#include <span>
#include <string>
#include <vector>

#include "data/table_provenance.h"
#include "data/table_shape.h"
#include "report/fit_report.h"

namespace foliara {

// carried: the header cells of the input table's other columns; the
// contents and their standard errors in `units`.
TableShape fitsShape(const std::vector<std::string>& carried, const FitSettings& settings,
                     ContentUnits units = ContentUnits::Model);

// "FOLIARA fits", what the program (version, command) fitted with which
// spectra, and the fit's configuration (fitConfiguration).
TableMetadata fitsMetadata(const std::string& version, const std::string& command, const SpectraSources& spectra,
                           const FitSettings& settings);

// Fitted spectra as rows of fitsShape.
class FitsRows {
public:
    FitsRows(std::size_t carried, const FitSettings& settings, ContentUnits units = ContentUnits::Model)
        : carried_(carried), settings_(settings), units_(units) {}
    void add(const FitRecord& record);
    TableChunk chunk() const { return {rows_, values_.data(), texts_.data(), nullptr, nullptr, {}}; }
    void clear();

private:
    std::size_t carried_;
    FitSettings settings_;
    ContentUnits units_;
    std::size_t rows_ = 0;
    std::vector<double> values_;
    std::vector<std::string> texts_;
};

}  // namespace foliara
