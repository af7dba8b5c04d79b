/*
 * Starts the desktop program, keeps its main window open until the user closes it, and answers the
 * platform's requests for help and version texts. The main window pointer is the shared state:
 * InitInstance sets it for the dialog's lifetime, and the help functions read the language from it
 * or send it a command.
 */
#include "ui/leaf_app.h"

#include "res/help.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "res/version.h"
#include "ui/leaf_dlg.h"

// Runs while the global application object is constructed, so the resources are registered before
// InitInstance creates a dialog from them.
CLeafApp::CLeafApp() { platform::useResources(res::foliaraResources()); }

const platform::MessageMap& CLeafApp::messageMap() {
    static const platform::MessageMap map = platform::messageMapOf(
        CWinApp::messageMap(), {platform::onCommand(ID_HELP, &CWinApp::OnHelp)});
    return map;
}

BOOL CLeafApp::InitInstance() {
    Enable3dControlsStatic();
    CLeafDlg dialog;
    // The dialog lives on this function's stack, so the pointer is valid only until return and is
    // cleared after DoModal.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE: the program ends instead of entering a message loop of its own.
    return FALSE;
}

std::string CLeafApp::HelpDocument() const {
    // The cast gives null when there is no main window or it is of another class; the guide is
    // then the English one.
    auto* window = dynamic_cast<const CLeafDlg*>(m_pMainWnd);
    bool french = window && window->frenchLanguage;
    return std::string(french ? res::kHelpFrench : res::kHelpEnglish);
}

// Also the source of the manual page foliara(1), which is made from it.
std::string CLeafApp::CommandLineHelp() const {
    // The figures below depend on each other: 400 to 2500 nm in steps of 5 makes 2100 / 5 + 1 =
    // 421 lines, and k runs from 0 to 420. A change to the grid must change them together.
    return "FOLIARA leaf optics: the desktop program\n"
           "Usage: foliara [--help | --version]\n"
           "\n"
           "A window with the nine leaf parameters: Parameters sets them, the result file and "
           "the five coefficient files; Simulation computes the reflectance, transmittance and "
           "infinite reflectance of the leaf from 400 to 2500 nm in 5 nm steps, writes the "
           "result file and plots the three curves. F1 opens the user guide, in English or "
           "French like the window. Nothing is saved between runs. Without a display, "
           "foliara-cli runs the same simulation.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Print this help and exit\n"
           "  --version      Print the version and exit\n"
           "\n"
           "Exit status: 0 when the window was closed, 1 when there is no display to show it "
           "on.\n"
           "\n"
           "Files:\n"
           "  foliara.out    The result file each simulation writes by default: the header "
           "\"W R refl trans\", then 421 lines of wavelength (nm), infinite reflectance, "
           "reflectance and transmittance\n"
           "  pigment.dat, water.dat, albino.dat, ligcell.dat, protein.dat\n"
           "                 Coefficient files chosen with Input File in place of the built-in "
           "spectra: number k is the coefficient at 400 + 5k nm\n"
           "\n"
           "Examples:\n"
           "  $ foliara\n"
           "  $ foliara-cli run --set leafThickness=2.5 -o thick.out\n";
}

std::string CLeafApp::VersionText() const {
    return std::string("foliara ") + foliara::version::kDottedVersion + "\n";
}

BOOL CLeafApp::OnHelpLink(const std::string& url) {
    if (url != "foliara:about" || !m_pMainWnd) return FALSE;
    // Takes the same route as the system menu's About item, through OnSysCommand. The box is
    // modal, so this call returns once it is closed.
    m_pMainWnd->SendMessageA(WM_SYSCOMMAND, res::IDM_ABOUTBOX);
    return TRUE;
}
