#pragma once
// The fit's results box: each free parameter with its value, its standard
// error (or why it has none) and its unit, the RMSE of R and T, and the
// fit's status, and which coefficients and bounds it used. Copy puts its table on the clipboard; Save... writes it as
// foliara-cli fit does: the table of fits and, beside it, the JSON report. It ends with
// IDC_USE_VALUES when the user takes the fitted values, else with IDCANCEL.

#include <optional>
#include <string>
#include <vector>

#include "data/table_shape.h"
#include "inversion/spectrum_fit.h"
#include "report/fit_report.h"
#include "platform/dialog.h"

class CFitResultsDlg : public CDialog {
public:
    explicit CFitResultsDlg(CWnd* parent = nullptr);
    ~CFitResultsDlg() override;

    foliara::FitResult result;
    // What Save... writes beside it: the spectrum's file, the settings the
    // fit ran with, the table's metadata.
    std::string source;
    foliara::FitSettings settings;
    foliara::TableMetadata metadata;
    // Which coefficients the fit used: the calibrated set, else the built-in
    // tables or the window's files.
    bool calibratedSet = false;
    bool builtinTables = true;
    BOOL frenchLanguage = FALSE;

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    BOOL OnInitDialog() override;
    void OnUseValues();
    // The box's table on the clipboard, tab-separated, for a spreadsheet.
    void OnCopy();
    void OnSave();
};

namespace ui {

// The four cells of a free parameter's row: name, value, standard error or
// "at bound" / "not identifiable", unit.
struct ResultRow {
    std::string name, value, error, unit;
};
ResultRow resultRow(const foliara::FitResult& result, std::size_t k, bool french);

// The box's rows: the free parameters' in table order, then the surface
// reflectance's where the fit estimated it.
std::vector<ResultRow> resultRows(const foliara::FitResult& result, bool french);

// After the status "at bound": ": chlorophyllContent upper, leafThickness
// lower", each free parameter on a bound of `settings` with the end it
// reached; "" when none is.
std::string boundsReached(const foliara::FitResult& result, const foliara::FitSettings& settings, bool french);

// "Coefficients: calibrated set; bounds: physical domain": what the fit
// used, the bounds read off `settings` (the valid ranges or not).
std::string fitUsedText(bool calibratedSet, bool builtinTables, const foliara::FitSettings& settings, bool french);

// An RMSE as the box shows it; "-" when the quantity was not fitted.
std::string rmseText(double rmse);

// The box's rows, cells separated by tabs, one row a line, then the RMSEs.
std::string resultsTable(const foliara::FitResult& result, bool french);

// The JSON report's name beside a table of fits: FITS.csv -> FITS.json.
std::string reportPathBeside(const std::string& tablePath);

// Writes the JSON report beside tablePath, then the table of fits at
// tablePath, each committed whole; nothing when both are written, else the
// file that could not be written and why (an earlier file there unchanged).
struct SaveFailure {
    std::string path, reason;
};
std::optional<SaveFailure> saveFits(const std::string& tablePath, const foliara::FitRecord& record,
                                    const foliara::FitSettings& settings, const foliara::TableMetadata& metadata);

}  // namespace ui
