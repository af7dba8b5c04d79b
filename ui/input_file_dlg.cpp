/*
 * Lets the user pick the coefficient files, driven by a table of buttons and labels instead of one
 * handler per button. A click reaches WindowProc, chooseFile finds its row, and the row's index
 * also selects the entry of the spectrum table that holds the path and file kind.
 */
#include "ui/input_file_dlg.h"

#include "platform/file_dialog.h"
#include "res/resource_ids.h"

namespace {

struct Row {
    int button;
    int name;  // the text beneath the button
};

// Top to bottom, one per row of the spectrum table and in its order.
constexpr Row kRows[] = {
    {res::IDC_PIGMENT_FILE, res::IDC_PIGMENT_NAME}, {res::IDC_WATER_FILE, res::IDC_WATER_NAME},
    {res::IDC_ALBINO_FILE, res::IDC_ALBINO_NAME},   {res::IDC_LIGCELL_FILE, res::IDC_LIGCELL_NAME},
    {res::IDC_PROTEIN_FILE, res::IDC_PROTEIN_NAME},
};
// Catches a missing or extra row only. The order must be kept by hand, since index k is used in
// both tables.
static_assert(std::size(kRows) == std::tuple_size_v<decltype(foliara::kSpectrumTable)>);

std::string filterOf(const foliara::SpectrumInfo& info) {
    return "Foliara " + std::string(info.fileKind) +
           " file (*.dat)|*.dat| Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
}

}  // namespace

CInputFileDlg::CInputFileDlg(CWnd* parent) : CDialog(res::IDD_INPUT_FILE, parent) {
    coefficientPaths = {"", "", "", "", ""};
}

CInputFileDlg::~CInputFileDlg() = default;

BOOL CInputFileDlg::OnInitDialog() {
    RefreshLabels();
    return TRUE;
}

LRESULT CInputFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Clicks on other buttons, such as OK, make chooseFile return false and go on to CDialog.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && chooseFile(LOWORD(wParam)))
        return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CInputFileDlg::RefreshLabels() {
    for (std::size_t k = 0; k < std::size(kRows); ++k)
        GetDlgItem(kRows[k].name)
            ->SetWindowText(coefficientPaths.*foliara::kSpectrumTable[k].path);
}

bool CInputFileDlg::chooseFile(int button) {
    for (std::size_t k = 0; k < std::size(kRows); ++k) {
        if (kRows[k].button != button) continue;
        const foliara::SpectrumInfo& info = foliara::kSpectrumTable[k];
        // A reference into coefficientPaths: assigning to it below updates the dialog's copy
        // directly.
        std::string& path = coefficientPaths.*info.path;
        // OFN_OVERWRITEPROMPT is for the save kind; the open kind ignores it.
        CFileDialog dialog(TRUE, nullptr, path.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           filterOf(info).c_str(), nullptr);
        if (dialog.DoModal() == IDOK) {
            path = dialog.GetPathName();
            useBuiltinSpectra = FALSE;
            RefreshLabels();
        }
        // Also true after a cancel: the click is dealt with, and path and flag stay as they were.
        return true;
    }
    return false;
}
