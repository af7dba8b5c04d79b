#pragma once
// The ids of the program's resources and of the controls its windows address.

#include "platform/win_types.h"

namespace res {

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_FOLIARA_DIALOG = 102;
inline constexpr UINT IDD_PARAMETERS = 129;
inline constexpr UINT IDD_INPUT_FILE = 130;
inline constexpr UINT IDD_FIT = 131;
inline constexpr UINT IDD_FIT_RESULTS = 132;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDR_MAINFRAME = 128;  // the application icon
inline constexpr UINT IDM_ABOUTBOX = 0x10;  // the system menu's About item
inline constexpr UINT IDM_FIT = 0x20;       // the system menu's Fit item, also Ctrl+F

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
// dialog's share an id), the panel's value, the dialog's edit box and the
// Fit dialog's check box that frees it.
struct ParameterIds {
    int label, value, edit, freeBox;
};
inline constexpr ParameterIds IDC_CELL_DIAMETER{1030, 1016, 1005, 1060};
inline constexpr ParameterIds IDC_AIR_SPACE{1031, 1017, 1006, 1061};
inline constexpr ParameterIds IDC_THICKNESS{1032, 1018, 1007, 1062};
inline constexpr ParameterIds IDC_BASELINE{1033, 1019, 1009, 1068};
inline constexpr ParameterIds IDC_ALBINO_ABSORPTION{1034, 1020, 1010, 1067};
inline constexpr ParameterIds IDC_CHLOROPHYLL{1035, 1021, 1011, 1063};
inline constexpr ParameterIds IDC_WATER_CONTENT{1036, 1022, 1012, 1064};
inline constexpr ParameterIds IDC_LIGNIN_CELLULOSE{1037, 1023, 1013, 1065};
inline constexpr ParameterIds IDC_NITROGEN{1038, 1024, 1014, 1066};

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

// Controls of the Fit dialog besides the parameters' own check boxes.
inline constexpr int IDC_MEASURED_FILE = 1050;
inline constexpr int IDC_MEASURED_NAME = 1051;
inline constexpr int IDC_USE_LABEL = 1052;
inline constexpr int IDC_USE_REFLECTANCE = 1053;
inline constexpr int IDC_USE_TRANSMITTANCE = 1054;
inline constexpr int IDC_FREE_GROUP = 1055;
inline constexpr int IDC_CELL_DIAMETER_NOTE = 1056;
inline constexpr int IDC_EXCLUDE_LABEL = 1057;
inline constexpr int IDC_EXCLUDE = 1058;
inline constexpr int IDC_CLEAR_MEASURED = 1059;
inline constexpr int IDC_PERCENT = 1048;
inline constexpr int IDC_MEASURED_SUMMARY = 1049;
inline constexpr int IDC_PHYSICAL_BOUNDS = 1047;
inline constexpr int IDC_CALIBRATED_SET = 1046;

// Controls of the fit's results box: a row per free parameter with four
// cells (name, value, standard error, unit) from IDC_RESULT_CELLS, row by
// row; then the two RMSE rows, the status and the button that takes the
// values.
inline constexpr int IDC_RESULT_CELLS = 1080;
inline constexpr int kFitResultRows = 9;
inline constexpr int IDC_RMSE_R_LABEL = 1120;
inline constexpr int IDC_RMSE_R = 1121;
inline constexpr int IDC_RMSE_T_LABEL = 1122;
inline constexpr int IDC_RMSE_T = 1123;
inline constexpr int IDC_FIT_STATUS = 1124;
inline constexpr int IDC_USE_VALUES = 1125;
inline constexpr int IDC_COPY_RESULTS = 1126;
inline constexpr int IDC_SAVE_RESULTS = 1127;
inline constexpr int IDC_FIT_USED = 1128;

// Controls of the About box.
inline constexpr int IDC_ABOUT_ICON = 1001;
inline constexpr int IDC_ABOUT_INTERFACE = 1040;

}  // namespace res
