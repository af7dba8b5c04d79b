#include "ui/leaf_app.h"

#include "res/help.h"
#include "res/resources.h"
#include "ui/leaf_dlg.h"

CLeafApp::CLeafApp() { platform::useResources(res::foliaraResources()); }

const platform::MessageMap& CLeafApp::messageMap() {
    static const platform::MessageMap map = platform::messageMapOf(
        CWinApp::messageMap(), {platform::onCommand(ID_HELP, &CWinApp::OnHelp)});
    return map;
}

BOOL CLeafApp::InitInstance() {
    Enable3dControlsStatic();
    CLeafDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE: the program ends instead of entering a message loop of its own.
    return FALSE;
}

std::string CLeafApp::HelpDocument() const {
    auto* window = dynamic_cast<const CLeafDlg*>(m_pMainWnd);
    bool french = window && window->frenchLanguage;
    return std::string(french ? res::kHelpFrench : res::kHelpEnglish);
}
