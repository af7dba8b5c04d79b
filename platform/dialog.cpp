/*
 * Runs a dialog's life from template to result. createWindow builds the widget and sends
 * WM_INITDIALOG, which DefWindowProc passes to OnInitDialog to load the controls. DoModal then
 * loops until EndDialog stores a result, and OnOK gets that far if UpdateData could save the
 * fields. DestroyWindow ends both modal and modeless use, and the destructor calls it as well.
 */
#include "platform/dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/dialog_layout.h"
#include "platform/dialog_widget.h"
#include "platform/resources.h"
#include "platform/win_app.h"
#include "platform/window_data.h"

namespace platform {
namespace {

std::function<std::function<void(CDialog&)>()>& modalHook() {
    static std::function<std::function<void(CDialog&)>()> f;
    return f;
}

}  // namespace

void setModalHook(std::function<std::function<void(CDialog&)>()> nextAction) {
    modalHook() = std::move(nextAction);
}

}  // namespace platform

namespace {

QWidget* ownerWidget(CWnd* parent, CWnd* self) {
    // A dialog made without a parent belongs to the application's main window.
    if (!parent && AfxGetApp()) parent = AfxGetApp()->m_pMainWnd;
    if (!parent || parent == self) return nullptr;
    return parent->windowData().widget;
}

void centre(QWidget& window, QWidget* owner) {
    QRect area = owner ? owner->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void focusFirstTabStop(QWidget& window) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->focusPolicy() & Qt::TabFocus && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

const platform::MessageMap& CDialog::messageMap() {
    static const platform::MessageMap map = platform::messageMapOf(
        CWnd::messageMap(), {platform::onCommand(IDOK, &CDialog::OnOK),
                             platform::onCommand(IDCANCEL, &CDialog::OnCancel)});
    return map;
}

BOOL CDialog::createWindow() {
    const platform::DialogTemplate* dialogTemplate = platform::findDialogTemplate(templateId_);
    if (!dialogTemplate || windowData().widget) return FALSE;
    // Reset before WM_INITDIALOG goes out, since a handler may already call EndDialog and DoModal
    // looks at the flag afterwards.
    ended_ = false;
    QWidget* owner = ownerWidget(parent_, this);
    auto* widget = new platform::DialogWidget(*this, owner, *dialogTemplate);
    windowData().widget = widget;
    platform::wrapControls(*this);
    BOOL focusFirst = static_cast<BOOL>(SendMessageA(WM_INITDIALOG));
    // The handler may have destroyed the window, so the stored pointer is checked before the local
    // one is used again.
    if (!windowData().widget) return FALSE;
    if (focusFirst) focusFirstTabStop(*widget);
    // Placed after initialisation so that a size set there counts.
    centre(*widget, owner);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!createWindow()) return -1;
    auto* widget = static_cast<QDialog*>(windowData().widget.data());
    widget->setWindowModality(Qt::ApplicationModal);
    // The zero timer fires once exec runs the loop. With widget as its context, the action is
    // dropped if the window is destroyed first.
    if (const auto& nextAction = platform::modalHook())
        if (auto action = nextAction())
            QTimer::singleShot(0, widget, [this, action] { action(*this); });
    // exec would start a fresh loop even after done, so a dialog ended during initialisation skips
    // it.
    int result = ended_ ? result_ : widget->exec();
    DestroyWindow();
    return result;
}

BOOL CDialog::Create() {
    if (!createWindow()) return FALSE;
    windowData().widget->show();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    QWidget* widget = windowData().widget;
    if (!widget) return FALSE;
    SendMessageA(WM_DESTROY);
    platform::forgetWidgets(*this);
    delete widget;
    return TRUE;
}

void CDialog::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    // The qualified call goes straight to QDialog, past any override in the widget's class. It
    // hides the window and ends exec; deleting is left to DestroyWindow.
    if (auto* widget = static_cast<QDialog*>(windowData().widget.data()))
        widget->QDialog::done(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        // The DDX functions write directly into the variables they are given, so members saved
        // before the failing field keep their new values.
        DoDataExchange(&exchange);
    } catch (const platform::ExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT rect) const {
    const platform::DialogTemplate* dialogTemplate = platform::findDialogTemplate(templateId_);
    if (!dialogTemplate) return;
    platform::BaseUnits units = platform::baseUnits(
        platform::dialogFont(dialogTemplate->fontName, dialogTemplate->pointSize));
    // The width is scaled by itself and added to the left edge: with a horizontal base unit of 7,
    // 1 to 3 maps to left 2, width 4 and right 6, where scaling 3 alone would give 5.
    QRect pixels = platform::dialogUnitsToPixels(units, rect->left, rect->top,
                                                 rect->right - rect->left, rect->bottom - rect->top);
    *rect = {pixels.left(), pixels.top(), pixels.left() + pixels.width(),
             pixels.top() + pixels.height()};
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_CLOSE:
            // Closing becomes the same command as Cancel, so an override of OnCancel sees both.
            SendMessageA(WM_COMMAND, IDCANCEL);
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
