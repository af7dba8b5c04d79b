// Template 129, the Parameters dialog, in dialog units of 8-point "MS Sans
// Serif". The controls are in template order, which is also the tab order.
// The labels are blank: the window writes them, in its language, from
// ui/ui_texts.cpp before it shows.

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP;

constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 19, 113, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 77, 113, 50, 14, WS_TABSTOP},
    {IDC_CELL_DIAMETER.label, ControlKind::LeftText, "", 7, 17, 92, 8},
    {IDC_AIR_SPACE.label, ControlKind::LeftText, "", 7, 36, 111, 8},
    {IDC_THICKNESS.label, ControlKind::LeftText, "", 7, 53, 112, 8},
    {IDC_BASELINE.label, ControlKind::LeftText, "", 7, 71, 114, 8},
    {IDC_ALBINO_ABSORPTION.label, ControlKind::LeftText, "", 7, 89, 114, 8},
    {IDC_CHLOROPHYLL.label, ControlKind::LeftText, "", 180, 16, 105, 8},
    {IDC_WATER_CONTENT.label, ControlKind::LeftText, "", 180, 35, 86, 8},
    {IDC_LIGNIN_CELLULOSE.label, ControlKind::LeftText, "", 180, 56, 104, 8},
    {IDC_NITROGEN.label, ControlKind::LeftText, "", 180, 73, 77, 8},
    {IDC_CELL_DIAMETER.edit, ControlKind::Edit, "", 131, 14, 40, 14, kEdit},
    {IDC_AIR_SPACE.edit, ControlKind::Edit, "", 131, 32, 40, 14, kEdit},
    {IDC_THICKNESS.edit, ControlKind::Edit, "", 131, 51, 40, 14, kEdit},
    {IDC_BASELINE.edit, ControlKind::Edit, "", 131, 69, 40, 14, kEdit},
    {IDC_ALBINO_ABSORPTION.edit, ControlKind::Edit, "", 131, 87, 40, 14, kEdit},
    {IDC_CHLOROPHYLL.edit, ControlKind::Edit, "", 295, 16, 40, 14, kEdit},
    {IDC_WATER_CONTENT.edit, ControlKind::Edit, "", 295, 34, 40, 14, kEdit},
    {IDC_LIGNIN_CELLULOSE.edit, ControlKind::Edit, "", 295, 52, 40, 14, kEdit},
    {IDC_NITROGEN.edit, ControlKind::Edit, "", 295, 70, 40, 14, kEdit},
    {IDC_RESULT_FILE, ControlKind::PushButton, "FILENAME", 179, 88, 156, 15, WS_TABSTOP},
    {IDC_INPUT_FILES, ControlKind::PushButton, "Input Files", 215, 113, 84, 14, WS_TABSTOP},
};

}  // namespace

const platform::DialogTemplate kParametersDialog{
    IDD_PARAMETERS,
    "Parameters",
    0, 0, 349, 141,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
