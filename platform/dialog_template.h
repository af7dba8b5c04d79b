#pragma once
// A dialog template: the caption, size, font and controls of a dialog, in
// dialog units of its font, in template order (which is also the tab order).

#include <span>
#include <string_view>

#include "platform/win_types.h"

// Window and control styles that the templates use.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr int IDC_STATIC = -1;

namespace platform {

enum class ControlKind {
    DefPushButton,
    PushButton,
    LeftText,      // a left-aligned static text
    BlackFrame,    // a static black frame
    GroupBox,
    ProgressBar,   // window class "msctls_progress32"
    Edit,          // a one-line edit field with a border; it scrolls horizontally
    Icon,          // a static icon at its image's own size
    CheckBox,      // a check box with its text to the right; a click toggles it
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;  // UTF-8
    int x, y, cx, cy;       // dialog units
    DWORD style = 0;        // WS_TABSTOP, WS_DISABLED, WS_BORDER
    UINT iconId = 0;        // an icon control's icon resource
};

struct DialogTemplate {
    UINT id;
    std::string_view caption;
    int x, y, cx, cy;  // dialog units; a position of 0, 0 centres the dialog
    DWORD style;
    DWORD exStyle;
    std::string_view fontName;
    int pointSize;
    std::span<const ControlTemplate> controls;
};

}  // namespace platform
