#pragma once
// What tests and tools reach the windows through: they answer message boxes
// and menus, act inside a modal loop, press keys and buttons, read what a
// paint drew and grab a window's picture. Each part of the platform owns the
// hook it consults; these functions, above them all, install the hooks.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/file_dialog.h"
#include "platform/help_window.h"
#include "platform/message_box.h"
#include "platform/progress_ctrl.h"
#include "platform/win_types.h"

class CWnd;
class CDialog;
class CMenu;

namespace platform::seams {

using MessageBoxRequest = platform::MessageBoxRequest;
// Answers every message box instead of the user (the answer is its result,
// IDOK for an OK box); an empty function shows real boxes again.
void answerMessageBoxes(std::function<int(const MessageBoxRequest&)> answer);

using FileDialogRequest = platform::FileDialogRequest;
// Answers every file dialog instead of the user: the name chosen or typed (a
// relative name lies in the dialog's folder), or nothing to cancel. Called
// again when the user refuses to replace a file. An empty function shows
// real dialogs again.
void answerFileDialogs(std::function<std::optional<std::string>(const FileDialogRequest&)> answer);

// The next modal run, once its loop runs, calls action with its dialog.
// Actions queue up: nested modal runs take them in turn.
void whenModal(std::function<void(CDialog&)> action);
// Drops the actions no modal run has taken.
void clearModalActions();
int pendingModalActions();

// Chooses the id of a system-menu item instead of the user (0: none).
void chooseFromMenus(std::function<UINT(const CMenu&)> choose);

enum class Key { Enter, Escape, Tab, Space, F1, AltSpace, Menu, ShiftF10, CtrlF };
// The key as the focused control of window receives it.
void pressKey(CWnd& window, Key key);
// A mouse click on a button (nothing happens when it is disabled).
void click(CWnd& button);
// A right click on the window's background at client coordinates x, y.
void rightClick(CWnd& window, int x, int y);
// The control that has the keyboard focus, by id; 0 when none.
int focusedControlId(CWnd& dialog);
// The selected part of an edit field's text.
std::string selectedText(CWnd& edit);
// Where an edit field's caret stands, in characters from the start (the
// field shows the text around it); -1 for a control that is no edit field.
int caretPosition(CWnd& edit);
// Whether a text control shows all of its text: a wrapped text's lines fit
// its height, a one-line text its width.
bool showsWholeText(CWnd& text);

using HelpWindow = platform::HelpWindowState;
// The application's help window as it is now.
HelpWindow helpWindow();
// Clicks the link of the help window whose text is given; false when there is none.
bool followHelpLink(const std::string& text);

using DrawOp = platform::DrawOp;
using PaintLog = platform::PaintLog;
// Records what each paint of window draws; nullptr stops recording.
void recordPaints(CWnd& window, PaintLog* log);

struct Image {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;  // row by row
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};
// The client area as it is painted now, controls included.
Image grabWindow(CWnd& window);
// The same as a PNG file's bytes; "" when it cannot be made.
std::string windowImagePng(CWnd& window);

using ProgressLog = platform::ProgressLog;
// Records every message a progress bar receives; nullptr stops recording.
void recordProgress(CWnd& progressBar, ProgressLog* log);

// Minimises the window as the user would from the desktop.
void minimize(CWnd& window);

// Whether the user can change the window's size.
bool isResizable(CWnd& window);

// Lets pending window events (paints, shows) run.
void processEvents();

}  // namespace platform::seams
