#include "ui/fit_results_dlg.h"

#include <cmath>

#include "inversion/fit_columns.h"
#include "platform/clipboard.h"
#include "res/resource_ids.h"
#include "ui/parameter_controls.h"
#include "ui/ui_texts.h"

namespace {

using ui::TextId;

TextId statusTextId(foliara::FitStatus status) {
    switch (status) {
        case foliara::FitStatus::Converged:
            return TextId::Converged;
        case foliara::FitStatus::AtBound:
            return TextId::AtBound;
        case foliara::FitStatus::NotIdentifiable:
            return TextId::NotIdentifiable;
        case foliara::FitStatus::NotConverged:
            break;
    }
    return TextId::NotConverged;
}

}  // namespace

namespace ui {

ResultRow resultRow(const foliara::FitResult& result, std::size_t k, bool french) {
    const foliara::ParameterInfo& info = foliara::kParameterTable[k];
    const foliara::ParameterEstimate& estimate = result.estimates[k];
    // The panel's labels carry their units; leaf thickness alone counts layers.
    const bool layers = info.member == &foliara::LeafParameters::leafThickness;
    ResultRow row{ui::text(ui::controlsOf(info.field).panelText, french), foliara::shownValue(estimate.value), {},
                  layers ? ui::text(TextId::LayersUnit, french) : std::string()};
    if (estimate.atBound)
        row.error = ui::text(TextId::AtBound, french);
    else if (!estimate.identifiable || std::isnan(estimate.standardError))
        row.error = ui::text(TextId::NotIdentifiable, french);
    else
        row.error = "\u00b1 " + foliara::shownStandardError(estimate.standardError);
    return row;
}

std::string rmseText(double rmse) { return std::isnan(rmse) ? "-" : foliara::shownRmse(rmse); }

}  // namespace ui

CFitResultsDlg::CFitResultsDlg(CWnd* parent) : CDialog(res::IDD_FIT_RESULTS, parent) {}

CFitResultsDlg::~CFitResultsDlg() = default;

const platform::MessageMap& CFitResultsDlg::messageMap() {
    using namespace platform;
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {onClicked(res::IDC_USE_VALUES, &CFitResultsDlg::OnUseValues),
                                onClicked(res::IDC_COPY_RESULTS, &CFitResultsDlg::OnCopy)});
    return map;
}

BOOL CFitResultsDlg::OnInitDialog() {
    const bool french = frenchLanguage != FALSE;
    SetWindowText(ui::text(TextId::FitResultsCaption, french));
    // The free parameters from the top, in table order; the rows below stay empty.
    int row = 0;
    for (int k : result.freeIndices) {
        ui::ResultRow cells = ui::resultRow(result, static_cast<std::size_t>(k), french);
        const std::string* texts[] = {&cells.name, &cells.value, &cells.error, &cells.unit};
        for (int cell = 0; cell < 4; ++cell)
            GetDlgItem(res::IDC_RESULT_CELLS + 4 * row + cell)->SetWindowText(*texts[cell]);
        ++row;
    }
    GetDlgItem(res::IDC_RMSE_R_LABEL)->SetWindowText(ui::text(TextId::RmseReflectance, french));
    GetDlgItem(res::IDC_RMSE_R)->SetWindowText(ui::rmseText(result.rmseReflectance));
    GetDlgItem(res::IDC_RMSE_T_LABEL)->SetWindowText(ui::text(TextId::RmseTransmittance, french));
    GetDlgItem(res::IDC_RMSE_T)->SetWindowText(ui::rmseText(result.rmseTransmittance));
    GetDlgItem(res::IDC_FIT_STATUS)
        ->SetWindowText(ui::text(TextId::FitStatus, french) + ui::text(statusTextId(result.status), french));
    GetDlgItem(res::IDC_USE_VALUES)->SetWindowText(ui::text(TextId::UseTheseValues, french));
    GetDlgItem(IDCANCEL)->SetWindowText(ui::text(TextId::CloseButton, french));
    GetDlgItem(res::IDC_COPY_RESULTS)->SetWindowText(ui::text(TextId::CopyButton, french));
    CDialog::OnInitDialog();
    return TRUE;
}

void CFitResultsDlg::OnUseValues() { EndDialog(res::IDC_USE_VALUES); }

void CFitResultsDlg::OnCopy() { platform::setClipboardText(ui::resultsTable(result, frenchLanguage != FALSE)); }

namespace ui {

std::string resultsTable(const foliara::FitResult& result, bool french) {
    std::string table;
    for (int k : result.freeIndices) {
        ResultRow row = resultRow(result, static_cast<std::size_t>(k), french);
        table += row.name + '\t' + row.value + '\t' + row.error + '\t' + row.unit + '\n';
    }
    table += text(TextId::RmseReflectance, french) + '\t' + rmseText(result.rmseReflectance) + '\n';
    table += text(TextId::RmseTransmittance, french) + '\t' + rmseText(result.rmseTransmittance) + '\n';
    return table;
}

}  // namespace ui
