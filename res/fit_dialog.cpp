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
    {IDC_PERCENT, ControlKind::CheckBox, "Values in %", 7, 26, 90, 10, kBox},
    {IDC_MEASURED_SUMMARY, ControlKind::LeftText, "", 103, 27, 190, 8},
    {IDC_USE_LABEL, ControlKind::LeftText, "Fit to:", 7, 42, 40, 8},
    {IDC_USE_REFLECTANCE, ControlKind::CheckBox, "Reflectance", 50, 41, 80, 10, kBox},
    {IDC_USE_TRANSMITTANCE, ControlKind::CheckBox, "Transmittance", 135, 41, 80, 10, kBox},
    {IDC_FREE_GROUP, ControlKind::GroupBox, "Free parameters", 5, 56, 290, 88},
    // In the order of the parameter table: five down the left column, four down the right.
    {IDC_CELL_DIAMETER.freeBox, ControlKind::CheckBox, "", 12, 69, 135, 10, kBox},
    {IDC_AIR_SPACE.freeBox, ControlKind::CheckBox, "", 12, 83, 135, 10, kBox},
    {IDC_THICKNESS.freeBox, ControlKind::CheckBox, "", 12, 97, 135, 10, kBox},
    {IDC_CHLOROPHYLL.freeBox, ControlKind::CheckBox, "", 12, 111, 135, 10, kBox},
    {IDC_WATER_CONTENT.freeBox, ControlKind::CheckBox, "", 12, 125, 135, 10, kBox},
    {IDC_LIGNIN_CELLULOSE.freeBox, ControlKind::CheckBox, "", 155, 69, 135, 10, kBox},
    {IDC_NITROGEN.freeBox, ControlKind::CheckBox, "", 155, 83, 135, 10, kBox},
    {IDC_ALBINO_ABSORPTION.freeBox, ControlKind::CheckBox, "", 155, 97, 135, 10, kBox},
    {IDC_BASELINE.freeBox, ControlKind::CheckBox, "", 155, 111, 135, 10, kBox},
    // The free parameters' bounds, in the right column's free row.
    {IDC_PHYSICAL_BOUNDS, ControlKind::CheckBox, "Physical bounds", 155, 125, 135, 10, kBox},
    // Three lines: the note takes two in English and three in French.
    {IDC_CELL_DIAMETER_NOTE, ControlKind::LeftText, "", 7, 148, 288, 26},
    {IDC_EXCLUDE_LABEL, ControlKind::LeftText, "Excluded windows (nm):", 7, 182, 90, 8},
    {IDC_EXCLUDE, ControlKind::Edit, "", 103, 179, 190, 14, WS_BORDER | WS_TABSTOP},
    {IDOK, ControlKind::DefPushButton, "OK", 7, 200, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 63, 200, 50, 14, WS_TABSTOP},
    // The coefficient set, in the buttons' row between Cancel and Clear.
    {IDC_CALIBRATED_SET, ControlKind::CheckBox, "Calibrated coefficients", 122, 202, 115, 10, kBox},
    {IDC_CLEAR_MEASURED, ControlKind::PushButton, "Clear", 243, 200, 50, 14, WS_TABSTOP},
};

}  // namespace

const platform::DialogTemplate kFitDialog{
    IDD_FIT,
    "Fit",
    0, 0, 300, 220,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
