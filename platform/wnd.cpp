/*
 * Carries window calls and messages over to the Qt widget recorded in each window's WindowData.
 * SendMessageA offers a message to the message map first, and DefWindowProc handles what the map
 * leaves. A dialog finds its controls in a table by id: wrapControls fills it once the widget is
 * built, attach can put another object in a control's place, and forgetWidgets empties it at
 * destruction. The widget pointer is a QPointer, which turns null when Qt deletes the widget, so
 * the CWnd methods test it before use.
 */
#include "platform/wnd.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/control_widgets.h"
#include "platform/dialog_layout.h"
#include "platform/icons.h"
#include "platform/win_app.h"
#include "platform/window_data.h"

CWnd::CWnd() : data_(std::make_unique<platform::WindowData>()) {}

CWnd::~CWnd() {
    // A control object bound with DDX_Control is a member of its dialog and
    // goes before the dialog's own window does: the dialog must forget it.
    if (CWnd* owner = data_->owner) {
        auto& items = owner->windowData().items;
        auto found = items.find(data_->id);
        // attach may have given this id to another object since, as when a bound control replaces
        // a wrapper; that newer entry has to stay.
        if (found != items.end() && found->second == this) items.erase(found);
    }
}

LRESULT CWnd::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The sender gets 0 for a message the map takes, and DefWindowProc sees it only if the handler
    // passes it on, as OnSysCommand does.
    if (dispatchMessage(message, wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A null widget makes the cast null too, so a window without a widget goes on to the switch. A
    // progress bar answers every message itself and never gets that far.
    if (auto* bar = dynamic_cast<platform::ProgressBar*>(data_->widget.data())) {
        LRESULT result = bar->handle(message, wParam, lParam);
        // Logged after handle has run, so the recorded value is the one the message left behind.
        if (data_->progressLog)
            data_->progressLog->entries.push_back({message, wParam, lParam, bar->value()});
        return result;
    }
    // Plain push buttons are not checkable and skip this block, as do messages other than the two
    // check ones.
    if (auto* button = dynamic_cast<QAbstractButton*>(data_->widget.data());
        button && button->isCheckable()) {
        if (message == BM_GETCHECK) return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        if (message == BM_SETCHECK) {
            button->setChecked(wParam == BST_CHECKED);
            return 0;
        }
    }
    switch (message) {
        case WM_SYSCOMMAND:
            // The mask drops the low four bits, so 0xF063 still counts as SC_CLOSE (0xF060).
            // WM_CLOSE goes through SendMessageA to give the window's own map a chance to handle
            // it.
            if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessageA(WM_CLOSE);
            return 0;
        case WM_SETICON: {
            HICON& slot = data_->icons[wParam == ICON_BIG ? 1 : 0];
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            // The big icon has precedence: setting the small one while a big one exists fills its
            // slot but leaves the picture as it is.
            if (data_->widget && data_->icons[1])
                data_->widget->setWindowIcon(platform::iconOf(data_->icons[1]));
            else if (data_->widget && data_->icons[0])
                data_->widget->setWindowIcon(platform::iconOf(data_->icons[0]));
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(data_->icons[wParam == ICON_BIG ? 1 : 0]);
        case WM_COMMAND: {
            // Commands no window handles go to the application object.
            if (CWinApp* app = AfxGetApp()) app->dispatchMessage(message, wParam, lParam);
            return 0;
        }
        default:
            return 0;
    }
}

// Calls DefWindowProc directly, because SendMessageA would enter the map again and call a derived
// handler without end.
void CWnd::OnSysCommand(UINT id, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, id, lParam); }

CWnd* CWnd::GetDlgItem(int id) const {
    auto found = data_->items.find(id);
    return found == data_->items.end() ? nullptr : found->second;
}

namespace {

// The property that holds what a window's text means for its widget: the
// title of a window, a group box's title, the text of a button, an edit box
// or a label; any other control's (a progress bar's) title, kept unseen.
const char* textProperty(const QWidget& widget) {
    // Tested first, so that a label or button standing as a top-level window has its title set,
    // not its text.
    if (widget.isWindow()) return "windowTitle";
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
        qobject_cast<const QLabel*>(&widget))
        return "text";
    if (qobject_cast<const QGroupBox*>(&widget)) return "title";
    return "windowTitle";
}

}  // namespace

void CWnd::SetWindowText(const std::string& text) {
    QWidget* widget = data_->widget;
    if (!widget) return;
    widget->setProperty(textProperty(*widget), QString::fromUtf8(text.data(),
                                                                 static_cast<qsizetype>(text.size())));
    if (auto* label = qobject_cast<QLabel*>(widget); label && !widget->isWindow())
        platform::fitLabelToText(*label);
    // An edit field whose text is set shows its start, with the caret
    // before the first character, whatever its length.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setCursorPosition(0);
}

std::string CWnd::GetWindowText() const {
    QWidget* widget = data_->widget;
    if (!widget) return {};
    return widget->property(textProperty(*widget)).toString().toUtf8().toStdString();
}

void CWnd::GetWindowRect(LPRECT rect) const {
    QWidget* widget = data_->widget;
    if (!widget) return;
    // Without a widget the caller's rectangle stays untouched. A 300 by 200 client area at (100,
    // 80) gives {100, 80, 400, 280}; a top-level window then grows by the border on every side and
    // by the caption at the top.
    QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    *rect = {origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height()};
    if (widget->isWindow()) {
        rect->left -= platform::kFrameBorder;
        rect->right += platform::kFrameBorder;
        rect->top -= platform::kFrameBorder + platform::kCaptionHeight;
        rect->bottom += platform::kFrameBorder;
    }
}

void CWnd::GetClientRect(LPRECT rect) const {
    QWidget* widget = data_->widget;
    if (!widget) return;
    *rect = {0, 0, widget->width(), widget->height()};
}

void CWnd::InvalidateRect(const RECT* rect, BOOL) {
    // The toolkit always paints the background first; the erase flag has
    // nothing to choose.
    QWidget* widget = data_->widget;
    if (!widget) return;
    // UpdateWindow paints only when this flag is set; update() itself merely schedules a paint for
    // the event loop. QRect wants a size, so {10, 20, 60, 50} becomes 50 wide and 30 high.
    data_->invalid = true;
    if (rect)
        widget->update(QRect(rect->left, rect->top, rect->right - rect->left,
                             rect->bottom - rect->top));
    else
        widget->update();
}

void CWnd::UpdateWindow() {
    QWidget* widget = data_->widget;
    if (widget && data_->invalid && widget->isVisible()) widget->repaint();
}

BOOL CWnd::IsIconic() const { return data_->widget && data_->widget->isMinimized(); }
BOOL CWnd::IsWindowEnabled() const { return data_->widget && data_->widget->isEnabled(); }
BOOL CWnd::IsWindowVisible() const { return data_->widget && data_->widget->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!data_->widget) return FALSE;
    // Read before the change, since the result reports the earlier state: TRUE when the window was
    // disabled.
    BOOL wasDisabled = !data_->widget->isEnabled();
    data_->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

void CWnd::SetAccelerators(std::span<const platform::Accelerator> accelerators) {
    if (data_) data_->accelerators.assign(accelerators.begin(), accelerators.end());
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    QWidget* widget = data_->widget;
    if (!widget || !widget->isWindow()) return nullptr;
    // The menu is built once and kept, so items the program appends survive later calls. Reverting
    // destroys that CMenu, and pointers from earlier calls dangle.
    if (revert || !data_->systemMenu) {
        data_->systemMenu = std::make_unique<CMenu>();
        data_->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    }
    return data_->systemMenu.get();
}

void CWnd::WinHelp(DWORD data, UINT command) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(data, command);
}

namespace platform {

void wrapControls(CWnd& dialog) {
    WindowData& data = dialog.windowData();
    for (QWidget* child : data.widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVariant id = child->property(kControlIdProperty);
        // Controls without an id, or with the shared IDC_STATIC, get no wrapper, and GetDlgItem
        // cannot find them.
        if (!id.isValid() || id.toInt() == IDC_STATIC) continue;
        auto wrapper = std::make_unique<CWnd>();
        attach(*wrapper, child, id.toInt(), dialog);
        data.wrappers.push_back(std::move(wrapper));
    }
}

void attach(CWnd& wnd, QWidget* widget, int id, CWnd& dialog) {
    WindowData& data = wnd.windowData();
    data.widget = widget;
    data.id = id;
    data.owner = &dialog;
    // The last object attached to an id wins. A wrapper replaced this way stays alive in the
    // dialog's wrappers until forgetWidgets.
    dialog.windowData().items[id] = &wnd;
}

void forgetWidgets(CWnd& window) {
    WindowData& data = window.windowData();
    // This loop must run before the wrappers are destroyed, as many items point at them. Bound
    // control objects live on, and with a null owner their destructors leave the dialog alone.
    for (auto& [id, item] : data.items) {
        item->windowData().widget = nullptr;
        item->windowData().owner = nullptr;
    }
    data.items.clear();
    data.wrappers.clear();
    data.systemMenu.reset();
    data.widget = nullptr;
    data.invalid = false;
}

}  // namespace platform
