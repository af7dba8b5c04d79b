#pragma once
// The application object: one global instance, made before the program's
// entry point runs. The entry point calls InitInstance; a program whose
// InitInstance returns FALSE ends there.

#include <string>

#include "platform/cmd_target.h"

class CWnd;

// The string the platform takes for the application's name when the program
// gives none.
inline constexpr UINT AFX_IDS_APP_TITLE = 0xE000;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The application's own message loop, when InitInstance asks for one.
    virtual int Run();
    virtual int ExitInstance();

    // The icon resource id at the standard icon size, or nullptr.
    HICON LoadIcon(UINT id) const;
    // The bevelled look for dialogs and controls.
    void Enable3dControlsStatic();
    // The given name, else string AFX_IDS_APP_TITLE, else the program's file name.
    std::string applicationName() const;

    // The platform's standard handler of the Help command (ID_HELP).
    void OnHelp();
    // HELP_QUIT closes the help window; any other command shows HelpDocument in it.
    void WinHelp(DWORD data, UINT command = HELP_CONTEXT);
    // The application's help as Markdown, whose first heading titles the
    // help window; "" when the application has none.
    virtual std::string HelpDocument() const { return {}; }
    // What the program prints for --help and --version, which it answers
    // without a display and without starting the toolkit; "" for none.
    virtual std::string CommandLineHelp() const { return {}; }
    virtual std::string VersionText() const { return {}; }
    // A link of the help to the program itself ("foliara:about", say); TRUE
    // when the application took it. Other links open in the desktop's browser.
    virtual BOOL OnHelpLink(const std::string&) { return FALSE; }

    CWnd* m_pMainWnd = nullptr;

private:
    std::string name_;
};

CWinApp* AfxGetApp();
// A message box owned by the active window, captioned with the application's name.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
