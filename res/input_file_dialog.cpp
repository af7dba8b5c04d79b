// Template 130, the Input File dialog, in dialog units of 8-point "MS Sans
// Serif": a button per coefficient file with the file's name beneath it.

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Lays out the dialog as constant data: five pairs of a file button and, 15 to 17 units below its
// top, a text for the name, all starting at x = 23. OK and Cancel come first in the array although
// they sit at the bottom, so they also lead the tab order.
constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 93, 178, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 159, 178, 50, 14, WS_TABSTOP},
    {IDC_PIGMENT_FILE, ControlKind::PushButton,
     "Absorption coefficient of in-vivo chlorophylls and carotenoids", 23, 13, 236, 12, WS_TABSTOP},
    {IDC_PIGMENT_NAME, ControlKind::LeftText, "Static", 23, 29, 237, 8},
    {IDC_WATER_FILE, ControlKind::PushButton, "Water absorption coefficient", 23, 45, 236, 12, WS_TABSTOP},
    {IDC_WATER_NAME, ControlKind::LeftText, "Static", 23, 60, 237, 8},
    {IDC_ALBINO_FILE, ControlKind::PushButton, "Albino leaf (trace element) absorption coefficient",
     23, 75, 236, 12, WS_TABSTOP},
    {IDC_ALBINO_NAME, ControlKind::LeftText, "Static", 23, 90, 237, 8},
    {IDC_LIGCELL_FILE, ControlKind::PushButton,
     "Combined absorption coefficient of lignin and cellulose", 23, 106, 236, 12, WS_TABSTOP},
    {IDC_LIGCELL_NAME, ControlKind::LeftText, "Static", 23, 121, 237, 8},
    {IDC_PROTEIN_FILE, ControlKind::PushButton, "Protein absorption coefficient", 23, 138, 236, 12, WS_TABSTOP},
    {IDC_PROTEIN_NAME, ControlKind::LeftText, "Static", 23, 155, 237, 8},
};

}  // namespace

// The bottom buttons end at 178 + 14 = 192 of 199 units, so a sixth pair would need a taller box
// and those two moved down.
const platform::DialogTemplate kInputFileDialog{
    IDD_INPUT_FILE,
    "Input File",
    0, 0, 284, 199,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
