#pragma once
// The ids of the program's resources and of the controls its windows address.

#include "platform/win_types.h"

namespace res {

inline constexpr UINT IDD_FOLIARA_DIALOG = 102;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDR_MAINFRAME = 128;  // the application icon
inline constexpr UINT IDM_ABOUTBOX = 0x10;  // the system menu's About item

// Controls of the main window.
inline constexpr int IDC_SIMULATION = 1003;
inline constexpr int IDC_PARAMETERS = 1004;
inline constexpr int IDC_PROGRESS = 1015;
inline constexpr int IDC_PLOT_FRAME = 1028;
inline constexpr int IDC_LANGUAGE = 1029;
inline constexpr int IDC_RESULT_LABEL = 1039;
inline constexpr int IDC_RESULT_PATH = 1025;

}  // namespace res
