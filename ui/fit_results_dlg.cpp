/*
 * Turns a finished fit into text and shows, copies or saves it. The opener fills the public fields
 * before DoModal, and OnInitDialog writes them once into the box's controls. Screen and clipboard
 * both build their rows through resultRows, so the two agree on wording and order, while saving
 * bypasses that text and hands the raw result to the report and table writers. Taking the values
 * just ends the dialog with its own code, and the caller then changes the parameters.
 */
#include "ui/fit_results_dlg.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "data/output_file.h"
#include "data/table_writer.h"
#include "inversion/fit_columns.h"
#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/win_app.h"
#include "report/fits_table.h"
#include "report/report_fields.h"
#include "res/resource_ids.h"
#include "ui/parameter_controls.h"
#include "ui/ui_texts.h"

namespace {

using ui::TextId;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a status is added. Statuses without a text of their own break out to the final return and
// read as not converged.
TextId statusTextId(foliara::FitStatus status) {
    switch (status) {
        case foliara::FitStatus::Converged:
            return TextId::Converged;
        case foliara::FitStatus::AtBound:
            return TextId::AtBound;
        case foliara::FitStatus::NotIdentifiable:
            return TextId::NotIdentifiable;
        case foliara::FitStatus::NotConverged:
        // The window fits one spectrum it has read, refused before any fit.
        case foliara::FitStatus::NoData:
        case foliara::FitStatus::Refused:
            break;
    }
    return TextId::NotConverged;
}

}  // namespace

namespace ui {

namespace {

// A standard error as the box shows it, or why there is none.
std::string standardErrorText(const foliara::ParameterEstimate& estimate, bool french) {
    // The bound is tested first, so an estimate that is both at a bound and not identifiable reads
    // "at bound".
    if (estimate.atBound) return ui::text(TextId::AtBound, french);
    // A NaN error is caught here even when the estimate is flagged identifiable, so no NaN reaches
    // the number formatting below.
    if (!estimate.identifiable || std::isnan(estimate.standardError)) return ui::text(TextId::NotIdentifiable, french);
    return "\u00b1 " + foliara::shownStandardError(estimate.standardError);
}

}  // namespace

// The index k picks from both kParameterTable and result.estimates, so the two must keep the same
// order. It is not range-checked: callers pass entries of freeIndices.
ResultRow resultRow(const foliara::FitResult& result, std::size_t k, bool french) {
    const foliara::ParameterInfo& info = foliara::kParameterTable[k];
    const foliara::ParameterEstimate& estimate = result.estimates[k];
    // The panel's labels carry their units; leaf thickness alone counts layers.
    const bool layers = info.member == &foliara::LeafParameters::leafThickness;
    ResultRow row{ui::text(ui::controlsOf(info.field).panelText, french), foliara::shownValue(estimate.value), {},
                  layers ? ui::text(TextId::LayersUnit, french) : std::string()};
    row.error = standardErrorText(estimate, french);
    return row;
}

std::vector<ResultRow> resultRows(const foliara::FitResult& result, bool french) {
    std::vector<ResultRow> rows;
    for (int k : result.freeIndices) rows.push_back(resultRow(result, static_cast<std::size_t>(k), french));
    // The surface reflectance is not a row of the parameter table. It has its own estimate and its
    // own free flag, so the loop above cannot produce it.
    const foliara::ParameterEstimate& surface = result.surfaceReflectance;
    if (surface.free)
        rows.push_back({ui::text(TextId::SurfaceReflectance, french), foliara::shownValue(surface.value),
                        standardErrorText(surface, french), {}});
    return rows;
}

std::string boundsReached(const foliara::FitResult& result, const foliara::FitSettings& settings, bool french) {
    std::string text;
    for (int k : result.freeIndices) {
        const std::size_t index = static_cast<std::size_t>(k);
        const foliara::ParameterEstimate& estimate = result.estimates[index];
        // Parameters off their bounds add nothing, so the separator below depends on whether text
        // is still empty, not on the loop position. If the first free parameter is inside its
        // range and the next two are at bounds, the second gets ": " and the third ", ".
        if (!estimate.atBound) continue;
        // The side is worked out from the value and the bounds in settings, so these must be the
        // settings the fit ran with.
        const bool upper = foliara::boundSide(settings.bounds[index], estimate.value) == "upper";
        text += (text.empty() ? ": " : ", ") + std::string(foliara::kParameterTable[index].field) + " " +
                ui::text(upper ? TextId::UpperBound : TextId::LowerBound, french);
    }
    return text;
}

std::string fitUsedText(bool calibratedSet, bool builtinTables, const foliara::FitSettings& settings, bool french) {
    // The calibrated set takes precedence: builtinTables is looked at only when calibratedSet is
    // false, so its value does not matter for a calibrated fit.
    const TextId coefficients = calibratedSet   ? TextId::CalibratedSetUsed
                                : builtinTables ? TextId::BuiltinTablesUsed
                                                : TextId::WindowFilesUsed;
    const bool valid = foliara::boundsAreValidRanges(settings.bounds);
    return formattedText(TextId::FitUsed, french,
                         {text(coefficients, french), text(valid ? TextId::ValidRangesUsed : TextId::PhysicalDomainUsed, french),
                          text(settings.prior.present ? TextId::SetPriorUsed : TextId::NoPriorUsed, french)});
}

// NaN marks a quantity with no RMSE, and has to be tested with isnan because it compares unequal
// even to itself.
std::string rmseText(double rmse) { return std::isnan(rmse) ? "-" : foliara::shownRmse(rmse); }

}  // namespace ui

CFitResultsDlg::CFitResultsDlg(CWnd* parent) : CDialog(res::IDD_FIT_RESULTS, parent) {}

CFitResultsDlg::~CFitResultsDlg() = default;

const platform::MessageMap& CFitResultsDlg::messageMap() {
    using namespace platform;
    // Built on the first call and kept for later ones. It is chained to CDialog's map, so commands
    // not listed here can still find the base class's handlers.
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {onClicked(res::IDC_USE_VALUES, &CFitResultsDlg::OnUseValues),
                                onClicked(res::IDC_COPY_RESULTS, &CFitResultsDlg::OnCopy),
                                onClicked(res::IDC_SAVE_RESULTS, &CFitResultsDlg::OnSave)});
    return map;
}

BOOL CFitResultsDlg::OnInitDialog() {
    const bool french = frenchLanguage != FALSE;
    SetWindowText(ui::text(TextId::FitResultsCaption, french));
    // The free parameters from the top, in table order, then the surface
    // reflectance; the rows below stay empty. Nine parameters free (cell
    // diameter too) fill every row: the surface reflectance is left to Copy.
    int row = 0;
    for (const ui::ResultRow& cells : ui::resultRows(result, french)) {
        if (row == res::kFitResultRows) break;
        // The order here must match the order of the control IDs within a row. IDs run on without
        // gaps, four to a row, so row 2, cell 1 (a value) is IDC_RESULT_CELLS + 9.
        const std::string* texts[] = {&cells.name, &cells.value, &cells.error, &cells.unit};
        for (int cell = 0; cell < 4; ++cell)
            GetDlgItem(res::IDC_RESULT_CELLS + 4 * row + cell)->SetWindowText(*texts[cell]);
        ++row;
    }
    GetDlgItem(res::IDC_RMSE_R_LABEL)->SetWindowText(ui::text(TextId::RmseReflectance, french));
    GetDlgItem(res::IDC_RMSE_R)->SetWindowText(ui::rmseText(result.rmseReflectance));
    GetDlgItem(res::IDC_RMSE_T_LABEL)->SetWindowText(ui::text(TextId::RmseTransmittance, french));
    GetDlgItem(res::IDC_RMSE_T)->SetWindowText(ui::rmseText(result.rmseTransmittance));
    // The list of bounds is appended whatever the status is. It is empty when no listed parameter
    // is at a bound, which leaves the status text alone.
    GetDlgItem(res::IDC_FIT_STATUS)
        ->SetWindowText(ui::text(TextId::FitStatus, french) + ui::text(statusTextId(result.status), french) +
                        ui::boundsReached(result, settings, french));
    GetDlgItem(res::IDC_FIT_USED)->SetWindowText(ui::fitUsedText(calibratedSet, builtinTables, settings, french));
    GetDlgItem(res::IDC_USE_VALUES)->SetWindowText(ui::text(TextId::UseTheseValues, french));
    GetDlgItem(IDCANCEL)->SetWindowText(ui::text(TextId::CloseButton, french));
    GetDlgItem(res::IDC_COPY_RESULTS)->SetWindowText(ui::text(TextId::CopyButton, french));
    GetDlgItem(res::IDC_SAVE_RESULTS)->SetWindowText(ui::text(TextId::SaveButton, french));
    CDialog::OnInitDialog();
    return TRUE;
}

// OnFit's helper compares DoModal's answer with this ID to decide whether to keep the fitted
// values or restore the earlier leaf.
void CFitResultsDlg::OnUseValues() { EndDialog(res::IDC_USE_VALUES); }

void CFitResultsDlg::OnCopy() { platform::setClipboardText(ui::resultsTable(result, frenchLanguage != FALSE)); }

void CFitResultsDlg::OnSave() {
    CFileDialog dialog(FALSE, "csv", "FITS.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Table of fits (*.csv)|*.csv|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK) return;
    // An empty optional means both files were written. On failure the message names the file
    // concerned, and the box stays open either way, so the user can save again.
    if (std::optional<ui::SaveFailure> failed =
            ui::saveFits(dialog.GetPathName(), {source, {}, result}, settings, metadata))
        AfxMessageBox(ui::formattedText(TextId::SaveFitsFailed, frenchLanguage != FALSE,
                                        {failed->path, failed->reason}),
                      MB_OK | MB_ICONEXCLAMATION);
}

namespace ui {

// Only the last extension is replaced: "leaf.v2.csv" gives "leaf.v2.json", and a name without one,
// "FITS", gives "FITS.json". For "FITS.json" the replacement changes nothing, so the result is
// "FITS.json.json" and the report does not take the table's own name.
std::string reportPathBeside(const std::string& tablePath) {
    std::string report = std::filesystem::path(tablePath).replace_extension(".json").string();
    // A table named *.json keeps its name: the report goes after it.
    return report == tablePath ? tablePath + ".json" : report;
}

std::optional<SaveFailure> saveFits(const std::string& tablePath, const foliara::FitRecord& record,
                                    const foliara::FitSettings& settings, const foliara::TableMetadata& metadata) {
    // The report first, as foliara-cli fit writes it: a table that cannot
    // be written then leaves the earlier table in place.
    const std::string reportPath = reportPathBeside(tablePath);
    foliara::OutputFile report;
    // Cleared so that an error left by some earlier call is not reported as this one's reason. If
    // it is still zero after a failure, the text falls back to "write error".
    errno = 0;
    if (!report.open(reportPath) || !report.write(foliara::fitsJson({record}, settings)) || !report.commit())
        return SaveFailure{reportPath, errno ? std::strerror(errno) : "write error"};
    std::unique_ptr<foliara::TableWriter> table = foliara::makeTableWriter(foliara::TableFormat::Csv);
    // Rows and header shape are given the same settings, which keeps the columns of the two in
    // step.
    foliara::FitsRows rows(0, settings);
    rows.add(record);
    errno = 0;
    if (!table->open(tablePath, foliara::fitsShape({}, settings), metadata) || !table->append(rows.chunk()) ||
        !table->commit()) {
        // The writer's own message is preferred over errno. Both are read before abandon, which
        // could otherwise change them.
        std::string reason = table->error();
        if (reason.empty()) reason = errno ? std::strerror(errno) : "write error";
        table->abandon();
        return SaveFailure{tablePath, reason};
    }
    return std::nullopt;
}

std::string resultsTable(const foliara::FitResult& result, bool french) {
    std::string table;
    for (const ResultRow& row : resultRows(result, french)) {
        // An empty unit still gets its tab before it, so parameter rows keep four columns when
        // pasted. The RMSE lines below have two.
        table += row.name + '\t' + row.value + '\t' + row.error + '\t' + row.unit + '\n';
    }
    table += text(TextId::RmseReflectance, french) + '\t' + rmseText(result.rmseReflectance) + '\n';
    table += text(TextId::RmseTransmittance, french) + '\t' + rmseText(result.rmseTransmittance) + '\n';
    return table;
}

}  // namespace ui
