// Template 131, the Fit dialog, in dialog units of 8-point "MS Sans Serif".
// The controls are in template order, which is also the tab order. The
// window writes every text from its bilingual table; those here are the
// English ones.

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr DWORD kBox = WS_TABSTOP;

constexpr ControlTemplate kControls[] = {
    {IDC_MEASURED_FILE, ControlKind::PushButton, "Measured spectrum...", 7, 7, 90, 14, WS_TABSTOP},
    {IDC_MEASURED_NAME, ControlKind::LeftText, "", 103, 10, 190, 16},
    {IDC_USE_LABEL, ControlKind::LeftText, "Fit to:", 7, 31, 40, 8},
    {IDC_USE_REFLECTANCE, ControlKind::CheckBox, "Reflectance", 50, 30, 80, 10, kBox},
    {IDC_USE_TRANSMITTANCE, ControlKind::CheckBox, "Transmittance", 135, 30, 80, 10, kBox},
    {IDC_FREE_GROUP, ControlKind::GroupBox, "Free parameters", 5, 45, 290, 88},
    // In the order of the parameter table: five down the left column, four down the right.
    {IDC_CELL_DIAMETER.freeBox, ControlKind::CheckBox, "", 12, 58, 135, 10, kBox},
    {IDC_AIR_SPACE.freeBox, ControlKind::CheckBox, "", 12, 72, 135, 10, kBox},
    {IDC_THICKNESS.freeBox, ControlKind::CheckBox, "", 12, 86, 135, 10, kBox},
    {IDC_CHLOROPHYLL.freeBox, ControlKind::CheckBox, "", 12, 100, 135, 10, kBox},
    {IDC_WATER_CONTENT.freeBox, ControlKind::CheckBox, "", 12, 114, 135, 10, kBox},
    {IDC_LIGNIN_CELLULOSE.freeBox, ControlKind::CheckBox, "", 155, 58, 135, 10, kBox},
    {IDC_NITROGEN.freeBox, ControlKind::CheckBox, "", 155, 72, 135, 10, kBox},
    {IDC_ALBINO_ABSORPTION.freeBox, ControlKind::CheckBox, "", 155, 86, 135, 10, kBox},
    {IDC_BASELINE.freeBox, ControlKind::CheckBox, "", 155, 100, 135, 10, kBox},
    {IDC_CELL_DIAMETER_NOTE, ControlKind::LeftText, "", 7, 137, 288, 16},
    {IDC_EXCLUDE_LABEL, ControlKind::LeftText, "Excluded windows (nm):", 7, 160, 90, 8},
    {IDC_EXCLUDE, ControlKind::Edit, "", 103, 157, 190, 14, WS_BORDER | WS_TABSTOP},
    {IDOK, ControlKind::DefPushButton, "OK", 7, 178, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 63, 178, 50, 14, WS_TABSTOP},
    {IDC_CLEAR_MEASURED, ControlKind::PushButton, "Clear", 243, 178, 50, 14, WS_TABSTOP},
};

}  // namespace

const platform::DialogTemplate kFitDialog{
    IDD_FIT,
    "Fit",
    0, 0, 300, 198,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
