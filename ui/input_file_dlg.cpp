#include "ui/input_file_dlg.h"

#include "platform/file_dialog.h"
#include "res/resource_ids.h"

namespace {

using foliara::CoefficientPaths;

struct Row {
    std::string CoefficientPaths::*path;
    int button;
    int name;  // the text beneath the button
    const char* filter;
};

// Top to bottom, which is also the order of the paths.
constexpr Row kRows[] = {
    {&CoefficientPaths::pigment, res::IDC_PIGMENT_FILE, res::IDC_PIGMENT_NAME,
     "Foliara Pigment file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {&CoefficientPaths::water, res::IDC_WATER_FILE, res::IDC_WATER_NAME,
     "Foliara Water file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {&CoefficientPaths::albino, res::IDC_ALBINO_FILE, res::IDC_ALBINO_NAME,
     "Foliara Albino file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {&CoefficientPaths::ligcell, res::IDC_LIGCELL_FILE, res::IDC_LIGCELL_NAME,
     "Foliara Ligcell file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {&CoefficientPaths::protein, res::IDC_PROTEIN_FILE, res::IDC_PROTEIN_NAME,
     "Foliara Protein file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||"},
};

}  // namespace

CInputFileDlg::CInputFileDlg(CWnd* parent) : CDialog(res::IDD_INPUT_FILE, parent) {
    coefficientPaths = {"", "", "", "", ""};
}

CInputFileDlg::~CInputFileDlg() = default;

const platform::MessageMap& CInputFileDlg::messageMap() {
    using namespace platform;
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {
                                   onClicked(res::IDC_PIGMENT_FILE, &CInputFileDlg::OnPigmentFile),
                                   onClicked(res::IDC_PROTEIN_FILE, &CInputFileDlg::OnProteinFile),
                                   onClicked(res::IDC_ALBINO_FILE, &CInputFileDlg::OnAlbinoFile),
                                   onClicked(res::IDC_LIGCELL_FILE, &CInputFileDlg::OnLigcellFile),
                                   onClicked(res::IDC_WATER_FILE, &CInputFileDlg::OnWaterFile),
                               });
    return map;
}

// The dialog shows names only; nothing is exchanged with its controls.
void CInputFileDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CInputFileDlg::OnInitDialog() {
    RefreshLabels();
    return TRUE;
}

void CInputFileDlg::RefreshLabels() {
    for (const Row& row : kRows) GetDlgItem(row.name)->SetWindowText(coefficientPaths.*row.path);
}

void CInputFileDlg::OnPigmentFile() { chooseFile(res::IDC_PIGMENT_FILE); }
void CInputFileDlg::OnProteinFile() { chooseFile(res::IDC_PROTEIN_FILE); }
void CInputFileDlg::OnAlbinoFile() { chooseFile(res::IDC_ALBINO_FILE); }
void CInputFileDlg::OnLigcellFile() { chooseFile(res::IDC_LIGCELL_FILE); }
void CInputFileDlg::OnWaterFile() { chooseFile(res::IDC_WATER_FILE); }

void CInputFileDlg::chooseFile(int button) {
    for (const Row& row : kRows) {
        if (row.button != button) continue;
        std::string& path = coefficientPaths.*row.path;
        // OFN_OVERWRITEPROMPT is for the save kind; the open kind ignores it.
        CFileDialog dialog(TRUE, nullptr, path.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           row.filter, nullptr);
        if (dialog.DoModal() != IDOK) return;
        path = dialog.GetPathName();
        useBuiltinSpectra = FALSE;
        RefreshLabels();
    }
}
