#pragma once
// The ids of the program's resources and of the controls its windows address.

#include "platform/win_types.h"

namespace res {

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_FOLIARA_DIALOG = 102;
inline constexpr UINT IDD_PARAMETERS = 129;
inline constexpr UINT IDD_INPUT_FILE = 130;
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

// Controls of the Parameters dialog besides the parameters' own.
inline constexpr int IDC_RESULT_FILE = 1027;
inline constexpr int IDC_INPUT_FILES = 1041;

// The controls of each parameter: its label (the panel's and the Parameters
// dialog's, which share ids), the panel's value and the dialog's edit box.
inline constexpr int IDC_CELL_DIAMETER_LABEL = 1030;
inline constexpr int IDC_CELL_DIAMETER_VALUE = 1016;
inline constexpr int IDC_CELL_DIAMETER_EDIT = 1005;
inline constexpr int IDC_AIR_SPACE_LABEL = 1031;
inline constexpr int IDC_AIR_SPACE_VALUE = 1017;
inline constexpr int IDC_AIR_SPACE_EDIT = 1006;
inline constexpr int IDC_THICKNESS_LABEL = 1032;
inline constexpr int IDC_THICKNESS_VALUE = 1018;
inline constexpr int IDC_THICKNESS_EDIT = 1007;
inline constexpr int IDC_BASELINE_LABEL = 1033;
inline constexpr int IDC_BASELINE_VALUE = 1019;
inline constexpr int IDC_BASELINE_EDIT = 1009;
inline constexpr int IDC_ALBINO_ABSORPTION_LABEL = 1034;
inline constexpr int IDC_ALBINO_ABSORPTION_VALUE = 1020;
inline constexpr int IDC_ALBINO_ABSORPTION_EDIT = 1010;
inline constexpr int IDC_CHLOROPHYLL_LABEL = 1035;
inline constexpr int IDC_CHLOROPHYLL_VALUE = 1021;
inline constexpr int IDC_CHLOROPHYLL_EDIT = 1011;
inline constexpr int IDC_WATER_CONTENT_LABEL = 1036;
inline constexpr int IDC_WATER_CONTENT_VALUE = 1022;
inline constexpr int IDC_WATER_CONTENT_EDIT = 1012;
inline constexpr int IDC_LIGNIN_CELLULOSE_LABEL = 1037;
inline constexpr int IDC_LIGNIN_CELLULOSE_VALUE = 1023;
inline constexpr int IDC_LIGNIN_CELLULOSE_EDIT = 1013;
inline constexpr int IDC_NITROGEN_LABEL = 1038;
inline constexpr int IDC_NITROGEN_VALUE = 1024;
inline constexpr int IDC_NITROGEN_EDIT = 1014;

// Controls of the Input File dialog: a button per file, its name beneath.
inline constexpr int IDC_PIGMENT_FILE = 1042;
inline constexpr int IDC_PROTEIN_FILE = 1043;
inline constexpr int IDC_ALBINO_FILE = 1044;
inline constexpr int IDC_LIGCELL_FILE = 1045;
inline constexpr int IDC_WATER_FILE = 1046;
inline constexpr int IDC_PIGMENT_NAME = 1030;
inline constexpr int IDC_WATER_NAME = 1031;
inline constexpr int IDC_ALBINO_NAME = 1032;
inline constexpr int IDC_LIGCELL_NAME = 1033;
inline constexpr int IDC_PROTEIN_NAME = 1034;

// Controls of the About box.
inline constexpr int IDC_ABOUT_ICON = 1001;
inline constexpr int IDC_ABOUT_INTERFACE = 1040;

}  // namespace res
