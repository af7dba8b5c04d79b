// Template 132, the fit's results box, in dialog units of 8-point "MS Sans
// Serif": nine rows of four cells for the free parameters, the RMSE of R and
// T, the fit's status, the coefficients and bounds used, and four buttons.
// The window writes every text.

#include <array>

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr int kRows = kFitResultRows;
constexpr int kRowHeight = 12;
constexpr int kTop = 8;
// x and width of the four cells of a row: name, value, standard error, unit.
constexpr int kCellX[4] = {7, 150, 200, 250};
constexpr int kCellWidth[4] = {140, 48, 48, 60};
constexpr int kBelowRows = kTop + kRows * kRowHeight + 4;

constexpr int kButtonsTop = kBelowRows + 4 * kRowHeight + 4;

constexpr std::array<ControlTemplate, 4 * kRows + 10> kControls = [] {
    std::array<ControlTemplate, 4 * kRows + 10> c{};
    int n = 0;
    for (int row = 0; row < kRows; ++row)
        for (int cell = 0; cell < 4; ++cell)
            c[n++] = {IDC_RESULT_CELLS + 4 * row + cell, ControlKind::LeftText, "", kCellX[cell],
                      kTop + row * kRowHeight, kCellWidth[cell], 8};
    c[n++] = {IDC_RMSE_R_LABEL, ControlKind::LeftText, "", 7, kBelowRows, 140, 8};
    c[n++] = {IDC_RMSE_R, ControlKind::LeftText, "", 150, kBelowRows, 90, 8};
    c[n++] = {IDC_RMSE_T_LABEL, ControlKind::LeftText, "", 7, kBelowRows + kRowHeight, 140, 8};
    c[n++] = {IDC_RMSE_T, ControlKind::LeftText, "", 150, kBelowRows + kRowHeight, 90, 8};
    c[n++] = {IDC_FIT_STATUS, ControlKind::LeftText, "", 7, kBelowRows + 2 * kRowHeight, 300, 8};
    c[n++] = {IDC_FIT_USED, ControlKind::LeftText, "", 7, kBelowRows + 3 * kRowHeight, 300, 8};
    c[n++] = {IDC_USE_VALUES, ControlKind::DefPushButton, "", 7, kButtonsTop, 80, 14, WS_TABSTOP};
    c[n++] = {IDCANCEL, ControlKind::PushButton, "", 93, kButtonsTop, 50, 14, WS_TABSTOP};
    c[n++] = {IDC_SAVE_RESULTS, ControlKind::PushButton, "", 204, kButtonsTop, 50, 14, WS_TABSTOP};
    c[n++] = {IDC_COPY_RESULTS, ControlKind::PushButton, "", 260, kButtonsTop, 50, 14, WS_TABSTOP};
    return c;
}();

}  // namespace

const platform::DialogTemplate kFitResultsDialog{
    IDD_FIT_RESULTS,
    "Fit results",
    0, 0, 317, kButtonsTop + 20,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
