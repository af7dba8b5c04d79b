#include "ui/parameters_dlg.h"

#include "platform/file_dialog.h"
#include "res/resource_ids.h"
#include "ui/input_file_dlg.h"
#include "ui/settings_copy.h"
#include "ui/ui_texts.h"

namespace {

struct ParameterField {
    std::string_view field;  // a field of kParameterTable
    int edit;
    int labelControl;
    ui::TextId label;
};

// In the order of the data exchange, which decides whose message comes first
// when several fields are wrong: water comes last, although its field is the
// second of the right column.
constexpr ParameterField kFields[] = {
    {"cellDiameter", 1005, 1030, ui::TextId::CellDiameterDialog},
    {"airSpaceDeterminant", 1006, 1031, ui::TextId::AirSpace},
    {"leafThickness", 1007, 1032, ui::TextId::LeafThickness},
    {"baselineAbsorption", 1009, 1033, ui::TextId::BaselineAbsorption},
    {"albinoAbsorption", 1010, 1034, ui::TextId::AlbinoAbsorption},
    {"chlorophyllContent", 1011, 1035, ui::TextId::Chlorophyll},
    {"ligninCelluloseContent", 1013, 1037, ui::TextId::LigninCellulose},
    {"nitrogenContent", 1014, 1038, ui::TextId::Nitrogen},
    {"waterContent", 1012, 1036, ui::TextId::Water},
};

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
    for (const ParameterField& f : kFields) {
        const foliara::ParameterInfo& info = *foliara::findParameter(f.field);
        double& value = parameters.*info.member;
        DDX_Text(pDX, f.edit, value);
        DDV_MinMaxDouble(pDX, value, info.minimum, info.maximum);
    }
}

BOOL CParametersDlg::OnInitDialog() {
    for (const ParameterField& f : kFields)
        GetDlgItem(f.labelControl)->SetWindowText(ui::text(f.label, frenchLanguage));
    GetDlgItem(res::IDC_RESULT_FILE)->SetWindowText(resultPath);
    GetDlgItem(IDCANCEL)->SetWindowText(ui::text(ui::TextId::CancelButton, frenchLanguage));
    GetDlgItem(res::IDC_INPUT_FILES)->SetWindowText(ui::text(ui::TextId::InputFileButton, frenchLanguage));
    CDialog::OnInitDialog();
    return TRUE;
}

void CParametersDlg::OnFilename() {
    CFileDialog dialog(FALSE, nullptr, resultPath.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kResultFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    resultPath = dialog.GetPathName();
    GetDlgItem(res::IDC_RESULT_FILE)->SetWindowText(resultPath);
}

void CParametersDlg::OnInputFiles() {
    CInputFileDlg dialog;
    ui::copyCoefficientFiles(*this, dialog);
    if (dialog.DoModal() == IDOK) ui::copyCoefficientFiles(dialog, *this);
}
