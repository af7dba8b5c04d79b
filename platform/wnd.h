#pragma once
// platform/: the dialog layer on Qt widgets, the only folder that includes Qt:
// windows, dialogs, controls, paint contexts, file dialogs, message boxes,
// work off the interface thread, and the seams (platform/seams.h) through
// which tests drive them.
//
// A window: a dialog or one of its controls. The program addresses controls
// by their template ids and talks to windows with messages.

#include <memory>
#include <span>
#include <string>

#include "platform/accelerator.h"
#include "platform/cmd_target.h"

class CMenu;

namespace platform {
struct WindowData;
}

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Runs the window's handler for the message and returns its result.
    LRESULT SendMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    CWnd* GetDlgItem(int id) const;  // nullptr when the dialog has no such control
    void SetWindowText(const std::string& text);  // UTF-8
    std::string GetWindowText() const;
    // Screen coordinates; a top-level window's rectangle includes its frame.
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    // Marks the rectangle (nullptr: the whole client area) for repainting.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    // Paints at once what is marked for repainting.
    void UpdateWindow();
    BOOL IsIconic() const;
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    // The menu the platform shows on Alt+Space and on a right click on the
    // window's background; revert restores the standard menu.
    CMenu* GetSystemMenu(BOOL revert);
    // The window's accelerators, in place of any it had.
    void SetAccelerators(std::span<const platform::Accelerator> accelerators);
    // The application's help (CWinApp::WinHelp).
    void WinHelp(DWORD data, UINT command = HELP_CONTEXT);

    platform::WindowData& windowData() const { return *data_; }

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // What a window does with a message its map does not handle.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Default processing of the messages a derived class's map may take over.
    void OnPaint() {}
    void OnDestroy() {}
    void OnSysCommand(UINT id, LPARAM lParam);

private:
    std::unique_ptr<platform::WindowData> data_;
};
