// Template 102, the main window, in dialog units of 8-point "MS Sans Serif".
// The controls are in template order, which is also the tab order.
// The labels are blank: the window writes them, in its language, from
// ui/ui_texts.cpp before it shows.

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr ControlTemplate kControls[] = {
    {IDOK, ControlKind::DefPushButton, "Quit", 337, 6, 50, 14, WS_TABSTOP},
    {ID_HELP, ControlKind::PushButton, "&Help", 337, 22, 50, 14, WS_TABSTOP | WS_DISABLED},
    {1030, ControlKind::LeftText, "", 10, 12, 109, 8},
    {1031, ControlKind::LeftText, "", 10, 29, 111, 8},
    {1032, ControlKind::LeftText, "", 10, 48, 108, 8},
    {1003, ControlKind::PushButton, "Simulation", 337, 84, 50, 14, WS_TABSTOP},
    {1028, ControlKind::BlackFrame, "", 5, 104, 385, 139},
    {1033, ControlKind::LeftText, "", 10, 66, 95, 8},
    {1034, ControlKind::LeftText, "", 10, 84, 110, 8},
    {1035, ControlKind::LeftText, "", 164, 13, 105, 8},
    {1036, ControlKind::LeftText, "", 164, 29, 86, 8},
    {1037, ControlKind::LeftText, "", 164, 48, 104, 8},
    {IDC_STATIC, ControlKind::GroupBox, "", 5, 1, 328, 101},
    {1004, ControlKind::PushButton, "Parameters", 337, 67, 50, 14, WS_TABSTOP},
    {1038, ControlKind::LeftText, "", 164, 66, 77, 8},
    {1016, ControlKind::LeftText, "Static", 129, 12, 19, 8},
    {IDC_STATIC, ControlKind::BlackFrame, "", 160, 7, 1, 95},
    {1015, ControlKind::ProgressBar, "Progress1", 30, 246, 335, 9, WS_BORDER},
    {1017, ControlKind::LeftText, "Static", 129, 29, 19, 8},
    {1018, ControlKind::LeftText, "Static", 129, 48, 19, 8},
    {1019, ControlKind::LeftText, "Static", 129, 66, 27, 8},
    {1020, ControlKind::LeftText, "Static", 129, 85, 28, 8},
    {1021, ControlKind::LeftText, "Static", 306, 13, 19, 8},
    {1022, ControlKind::LeftText, "Static", 306, 29, 19, 8},
    {1023, ControlKind::LeftText, "Static", 306, 48, 19, 8},
    {1024, ControlKind::LeftText, "Static", 306, 66, 19, 8},
    {1039, ControlKind::LeftText, "", 164, 80, 35, 16},
    {1025, ControlKind::LeftText, "Static", 206, 81, 121, 17},
    {1029, ControlKind::PushButton, "Fran\u00e7ais", 337, 45, 50, 14, WS_TABSTOP},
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

}  // namespace res
