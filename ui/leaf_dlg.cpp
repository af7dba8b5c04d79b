/*
 * Sets up the main window and runs its simulations. OnInitDialog gives the state its defaults,
 * fills the panel from them and extends the system menu; OnSimulation then passes that state to
 * the run, which fills spectra and results, and has the plot redrawn from them.
 */
#include "ui/leaf_dlg.h"

#include "data/simulation_run.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "platform/win_app.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "ui/plot_geometry.h"
#include "ui/ui_texts.h"
#include "ui/window_run_observer.h"

using namespace res;

CLeafDlg::CLeafDlg(CWnd* parent) : CDialog(IDD_FOLIARA_DIALOG, parent) {
    // Paths start empty and the defaults come with OnInitDialog, once per
    // window; the spectra and results start at zero.
    coefficientPaths = {"", "", "", "", ""};
    // Without an application object the icon stays null.
    if (CWinApp* app = AfxGetApp()) appIcon = app->LoadIcon(IDR_MAINFRAME);
}

// The window goes while the object is whole, so that OnDestroy runs.
CLeafDlg::~CLeafDlg() { DestroyWindow(); }

const platform::MessageMap& CLeafDlg::messageMap() {
    using namespace platform;
    // Fit has no entry here: its menu item arrives as a system command, which OnSysCommand hands
    // to OnFit.
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {
                                   onSysCommand(&CLeafDlg::OnSysCommand),
                                   onDestroy(&CLeafDlg::OnDestroy),
                                   onPaint(&CLeafDlg::OnPaint),
                                   onClicked(IDC_SIMULATION, &CLeafDlg::OnSimulation),
                                   onClicked(IDC_PARAMETERS, &CLeafDlg::OnParameters),
                                   onClicked(IDC_LANGUAGE, &CLeafDlg::OnLanguage),
                               });
    return map;
}

void CLeafDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Ties the member to the bar on screen; simulations and fits both report their progress
    // through it.
    DDX_Control(pDX, IDC_PROGRESS, progressBar);
}

BOOL CLeafDlg::OnInitDialog() {
    // Goes through the member pointers, so a parameter added to the table gets its default here
    // without further code.
    for (const foliara::ParameterInfo& info : foliara::kParameterTable)
        parameters.*info.member = info.defaultValue;
    resultPath = foliara::kDefaultResultPath;
    coefficientPaths = foliara::CoefficientPaths{};
    useBuiltinSpectra = TRUE;
    frenchLanguage = FALSE;
    plotMaximum = 1.0;
    transmittanceColor = RGB(20, 20, 200);
    reflectanceColor = RGB(200, 20, 20);
    infiniteReflectanceColor = RGB(20, 200, 20);
    axisColor = RGB(0, 2, 2);
    frameColor = RGB(255, 255, 255);

    // Has to follow the assignments above, because the panel shows the parameters, the result path
    // and the language they set.
    UpdatePanel();
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        std::string about(platform::findString(IDS_ABOUTBOX));
        // If the resources have no About text, both the separator and the item are left out; the
        // fit item is added either way.
        if (!about.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
        // The fit, one step away without a button in the specified column.
        systemMenu->AppendMenu(MF_STRING, IDM_FIT, ui::text(ui::TextId::FitMenuItem, frenchLanguage));
    }
    SetAccelerators(kMainAccelerators);
    SendMessageA(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageA(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    return TRUE;
}

void CLeafDlg::OnDestroy() {
    // Tells Windows Help that this window no longer needs it, while the window still exists.
    WinHelp(0, HELP_QUIT);
    CDialog::OnDestroy();
}

void CLeafDlg::OnSimulation() {
    ui::WindowRunObserver observer(progressBar);
    foliara::RunStatus status = foliara::runSpectralRun(
        parameters, resultPath, foliara::spectraLoader(useBuiltinSpectra, coefficientPaths),
        spectra, results, observer);
    // The status goes along with the results, so the axis top can depend on how the run ended.
    plotMaximum = ui::plotMaximumAfter(status, results);
    // Ends the fit's legend and shading whatever the status. The measured spectrum is not touched,
    // so its marks stay.
    plotShowsFit = false;
    plottedExclusions.clear();
    // FALSE skips erasing the background, and UpdateWindow paints at once instead of waiting for
    // the message queue to empty.
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}
