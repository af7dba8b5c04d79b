// Template 102, the main window, in dialog units of 8-point "MS Sans Serif".
// The controls are in template order, which is also the tab order. The
// labels are blank: the window writes them, in its language, from
// ui/ui_texts.cpp before it shows. The fit has no button here: the button
// column and the plot leave no room for one, and the fit is reached from the
// system menu and Ctrl+F instead (kMainAccelerators).

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "Quit", 337, 6, 50, 14, WS_TABSTOP},
    {ID_HELP, ControlKind::PushButton, "&Help", 337, 22, 50, 14, WS_TABSTOP | WS_DISABLED},
    {IDC_CELL_DIAMETER.label, ControlKind::LeftText, "", 10, 12, 109, 8},
    {IDC_AIR_SPACE.label, ControlKind::LeftText, "", 10, 29, 111, 8},
    {IDC_THICKNESS.label, ControlKind::LeftText, "", 10, 48, 108, 8},
    {IDC_SIMULATION, ControlKind::PushButton, "Simulation", 337, 84, 50, 14, WS_TABSTOP},
    {IDC_PLOT_FRAME, ControlKind::BlackFrame, "", 5, 104, 385, 139},
    {IDC_BASELINE.label, ControlKind::LeftText, "", 10, 66, 95, 8},
    {IDC_ALBINO_ABSORPTION.label, ControlKind::LeftText, "", 10, 84, 110, 8},
    {IDC_CHLOROPHYLL.label, ControlKind::LeftText, "", 164, 13, 105, 8},
    {IDC_WATER_CONTENT.label, ControlKind::LeftText, "", 164, 29, 86, 8},
    {IDC_LIGNIN_CELLULOSE.label, ControlKind::LeftText, "", 164, 48, 104, 8},
    {IDC_STATIC, ControlKind::GroupBox, "", 5, 1, 328, 101},
    {IDC_PARAMETERS, ControlKind::PushButton, "Parameters", 337, 67, 50, 14, WS_TABSTOP},
    {IDC_NITROGEN.label, ControlKind::LeftText, "", 164, 66, 77, 8},
    {IDC_CELL_DIAMETER.value, ControlKind::LeftText, "Static", 129, 12, 19, 8},
    {IDC_STATIC, ControlKind::BlackFrame, "", 160, 7, 1, 95},
    {IDC_PROGRESS, ControlKind::ProgressBar, "Progress1", 30, 246, 335, 9, WS_BORDER},
    {IDC_AIR_SPACE.value, ControlKind::LeftText, "Static", 129, 29, 19, 8},
    {IDC_THICKNESS.value, ControlKind::LeftText, "Static", 129, 48, 19, 8},
    {IDC_BASELINE.value, ControlKind::LeftText, "Static", 129, 66, 27, 8},
    {IDC_ALBINO_ABSORPTION.value, ControlKind::LeftText, "Static", 129, 85, 28, 8},
    {IDC_CHLOROPHYLL.value, ControlKind::LeftText, "Static", 306, 13, 19, 8},
    {IDC_WATER_CONTENT.value, ControlKind::LeftText, "Static", 306, 29, 19, 8},
    {IDC_LIGNIN_CELLULOSE.value, ControlKind::LeftText, "Static", 306, 48, 19, 8},
    {IDC_NITROGEN.value, ControlKind::LeftText, "Static", 306, 66, 19, 8},
    {IDC_RESULT_LABEL, ControlKind::LeftText, "", 164, 80, 35, 16},
    {IDC_RESULT_PATH, ControlKind::LeftText, "Static", 206, 81, 121, 17},
    {IDC_LANGUAGE, ControlKind::PushButton, "Fran\u00e7ais", 337, 45, 50, 14, WS_TABSTOP},
};

}  // namespace

const platform::DialogTemplate kMainDialog{
    IDD_FOLIARA_DIALOG,
    "FOLIARA",
    0, 0, 395, 258,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    "MS Sans Serif",
    8,
    kControls,
};

const platform::Accelerator kMainAccelerators[1] = {{'F', IDM_FIT}};

}  // namespace res
