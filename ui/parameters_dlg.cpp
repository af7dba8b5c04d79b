/*
 * Edits a working copy of the leaf settings in a modal dialog. Opening it writes the captions in
 * the chosen language, and one table of parameters drives both the labels and the exchange of the
 * number fields. The two buttons open further dialogs, whose results reach this object's members
 * only after IDOK.
 */
#include "ui/parameters_dlg.h"

#include "platform/file_dialog.h"
#include "res/resource_ids.h"
#include "ui/input_file_dlg.h"
#include "ui/parameter_controls.h"
#include "ui/settings_copy.h"
#include "ui/ui_texts.h"

namespace {

constexpr const char* kResultFilter =
    "Foliara Output (*.out)|*.out| Text File (*.txt)|*.txt|All Files (*.*)|*.*||";

}  // namespace

CParametersDlg::CParametersDlg(CWnd* parent)
    : CDialog(res::IDD_PARAMETERS, parent), parameters{0, 0, 0, 0, 0, 0, 0, 0, 0} {
    coefficientPaths = {"", "", "", "", ""};
}

CParametersDlg::~CParametersDlg() = default;

const platform::MessageMap& CParametersDlg::messageMap() {
    using namespace platform;
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {
                                   onClicked(res::IDC_RESULT_FILE, &CParametersDlg::OnFilename),
                                   onClicked(res::IDC_INPUT_FILES, &CParametersDlg::OnInputFiles),
                               });
    return map;
}

void CParametersDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Row order is check order. Each range check directly follows the exchange of its own field,
    // because MFC's DDV routines report on the control exchanged last.
    for (const ui::ParameterControls& row : ui::kParameterControls) {
        const foliara::ParameterInfo& info = *foliara::findParameter(row.field);
        double& value = parameters.*info.member;
        DDX_Text(pDX, row.ids.edit, value);
        DDV_MinMaxDouble(pDX, value, info.minimum, info.maximum);
    }
}

BOOL CParametersDlg::OnInitDialog() {
    for (const ui::ParameterControls& row : ui::kParameterControls)
        GetDlgItem(row.ids.label)->SetWindowText(ui::text(row.dialogText, frenchLanguage));
    GetDlgItem(res::IDC_RESULT_FILE)->SetWindowText(resultPath);
    GetDlgItem(IDCANCEL)->SetWindowText(ui::text(ui::TextId::CancelButton, frenchLanguage));
    GetDlgItem(res::IDC_INPUT_FILES)->SetWindowText(ui::text(ui::TextId::InputFileButton, frenchLanguage));
    // The base call loads the edit fields through DoDataExchange, so parameters must hold the
    // opener's values before the dialog runs.
    CDialog::OnInitDialog();
    return TRUE;
}

void CParametersDlg::OnFilename() {
    // FALSE asks for a Save As dialog, with the current path as the proposed name.
    CFileDialog dialog(FALSE, nullptr, resultPath.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kResultFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    resultPath = dialog.GetPathName();
    // The button's caption doubles as the display of the chosen path, so it has to follow
    // resultPath.
    GetDlgItem(res::IDC_RESULT_FILE)->SetWindowText(resultPath);
}

void CParametersDlg::OnInputFiles() {
    CInputFileDlg dialog;
    // The paths and the built-in flag travel together in both directions; after a cancel, both
    // keep their earlier values.
    ui::copyCoefficientFiles(*this, dialog);
    if (dialog.DoModal() == IDOK) ui::copyCoefficientFiles(dialog, *this);
}
