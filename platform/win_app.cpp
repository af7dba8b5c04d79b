/*
 * Holds the application object and its default behaviour: the event loop, help, icons and the name
 * that captions message boxes. The constructor registers the object and AfxGetApp hands it out, so
 * one defined globally is already known when main starts. InitInstance, Run and ExitInstance are
 * plain defaults for a program to override.
 */
#include "platform/win_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>

#include "platform/help_window.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/resources.h"

namespace {

// The pointer lives in a function so that it is ready whichever source file's globals are
// constructed first.
CWinApp*& currentApp() {
    static CWinApp* app = nullptr;
    return app;
}

}  // namespace

CWinApp::CWinApp(const char* appName) : name_(appName ? appName : "") { currentApp() = this; }

CWinApp::~CWinApp() {
    // An object that another has since replaced must not clear its successor's registration.
    if (currentApp() == this) currentApp() = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return QApplication::exec(); }
int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT id) const { return platform::loadIconResource(id); }

void CWinApp::Enable3dControlsStatic() {
    // One bevelled style whatever the desktop's theme, so that the window
    // looks the same everywhere.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
}

std::string CWinApp::applicationName() const {
    if (!name_.empty()) return name_;
    std::string_view title = platform::findString(AFX_IDS_APP_TITLE);
    if (!title.empty()) return std::string(title);
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void CWinApp::OnHelp() { WinHelp(0, HELP_CONTEXT); }

void CWinApp::WinHelp(DWORD, UINT command) {
    // Quitting returns before HelpDocument is asked for its text; an empty document opens no
    // window.
    if (command == HELP_QUIT) return platform::closeHelpWindow();
    std::string document = HelpDocument();
    if (!document.empty()) platform::showHelpWindow(document);
}

CWinApp* AfxGetApp() { return currentApp(); }

int AfxMessageBox(const std::string& text, UINT type) {
    std::string caption = AfxGetApp() ? AfxGetApp()->applicationName()
                                      : std::string(platform::findString(AFX_IDS_APP_TITLE));
    return platform::showMessageBox(QApplication::activeModalWidget(), text, caption, type);
}
