#pragma once
// The fit's results box: each free parameter with its value, its standard
// error (or why it has none) and its unit, the RMSE of R and T, and the
// fit's status. Copy puts its table on the clipboard. It ends with
// IDC_USE_VALUES when the user takes the fitted values, else with IDCANCEL.

#include "inversion/spectrum_fit.h"
#include "platform/dialog.h"

class CFitResultsDlg : public CDialog {
public:
    explicit CFitResultsDlg(CWnd* parent = nullptr);
    ~CFitResultsDlg() override;

    foliara::FitResult result;
    BOOL frenchLanguage = FALSE;

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    BOOL OnInitDialog() override;
    void OnUseValues();
    // The box's table on the clipboard, tab-separated, for a spreadsheet.
    void OnCopy();
};

namespace ui {

// The four cells of a free parameter's row: name, value, standard error or
// "at bound" / "not identifiable", unit.
struct ResultRow {
    std::string name, value, error, unit;
};
ResultRow resultRow(const foliara::FitResult& result, std::size_t k, bool french);

// An RMSE as the box shows it; "-" when the quantity was not fitted.
std::string rmseText(double rmse);

// The box's rows, cells separated by tabs, one row a line, then the RMSEs.
std::string resultsTable(const foliara::FitResult& result, bool french);

}  // namespace ui
