#pragma once
// What the platform keeps for each window: the widget that shows it and, for
// a dialog, its controls, system menu, icons and repaint state. Private to
// platform/.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "platform/dc.h"
#include "platform/menu.h"
#include "platform/progress_ctrl.h"
#include "platform/wnd.h"

namespace platform {

struct WindowData {
    QPointer<QWidget> widget;
    int id = 0;
    CWnd* owner = nullptr;  // the dialog a control belongs to
    // A dialog's controls by id: wrappers the dialog made, or objects that
    // DDX_Control bound to a control.
    std::map<int, CWnd*> items;
    std::vector<std::unique_ptr<CWnd>> wrappers;
    std::unique_ptr<CMenu> systemMenu;
    std::vector<Accelerator> accelerators;
    bool invalid = false;  // marked for repainting, not yet painted
    PaintLog* paintLog = nullptr;
    ProgressLog* progressLog = nullptr;
    HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG
};

// Wraps the controls of a dialog whose widget has just been built.
void wrapControls(CWnd& dialog);
// Lets go of the widget and of every control, at the window's destruction.
void forgetWidgets(CWnd& window);
// Makes wnd stand for the control widget (DDX_Control).
void attach(CWnd& wnd, QWidget* widget, int id, CWnd& dialog);

}  // namespace platform
