// The dialogs the main window opens: Parameters from its button, About and
// Fit from its system menu (Fit also from Ctrl+F).

#include "res/resource_ids.h"
#include "ui/about_dlg.h"
#include "ui/leaf_dlg.h"
#include "ui/parameters_dlg.h"
#include "ui/settings_copy.h"

void CLeafDlg::OnParameters() {
    CParametersDlg dialog;
    ui::copySettings(*this, dialog);
    if (dialog.DoModal() == IDOK) ui::copySettings(dialog, *this);
    // Either way: the panel shows what the window holds now. The results
    // and the plot wait for the next simulation.
    UpdatePanel();
}

void CLeafDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system command belong to the platform.
    if ((id & 0xFFF0) == res::IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    if ((id & 0xFFF0) == res::IDM_FIT) {
        OnFit();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}
