#include "ui/leaf_app.h"

#include "res/resources.h"
#include "ui/leaf_dlg.h"

CLeafApp::CLeafApp() { platform::useResources(res::foliaraResources()); }

BOOL CLeafApp::InitInstance() {
    Enable3dControlsStatic();
    CLeafDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE: the program ends instead of entering a message loop of its own.
    return FALSE;
}
