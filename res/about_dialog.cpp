// Template 100, the About box, in dialog units of 8-point "MS Sans Serif".
// Its texts are English in both languages.

#include "res/resources.h"

namespace res {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;

constexpr ControlTemplate kControls[] = {
    {IDC_ABOUT_ICON, ControlKind::Icon, "", 230, 45, 21, 20, 0, IDR_MAINFRAME},
    {IDC_ABOUT_INTERFACE, ControlKind::LeftText,
     "FOLIARA Version 1.0\nInterface by the FOLIARA authors, see README.md", 14, 12, 198, 21},
    {IDC_STATIC, ControlKind::LeftText, "Distributed under the MIT License.", 14, 58, 116, 8},
    {IDOK, ControlKind::DefPushButton, "OK", 223, 17, 35, 20, WS_TABSTOP},
    {IDC_STATIC, ControlKind::LeftText, "FOLIARA 1.1a\nLeaf model by the FOLIARA authors", 14, 36, 201, 19},
};

}  // namespace

const platform::DialogTemplate kAboutDialog{
    IDD_ABOUTBOX,
    "About FOLIARA",
    0, 0, 265, 79,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace res
