/*
 * Drives and inspects the program's windows from code in place of a user. Hooks answer message
 * boxes, menus and file dialogs, a queue supplies actions for modal dialogs, and synthetic keys
 * and clicks go through the same toolkit handlers as real ones. Events are sent, not posted, so
 * their effects have happened when the call returns. Functions that need a window's widget do
 * nothing, or return an empty or failing value, when there is none.
 */
#include "platform/seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <deque>

#include "platform/dialog.h"
#include "platform/dialog_layout.h"
#include "platform/dialog_widget.h"
#include "platform/window_data.h"

namespace platform::seams {
namespace {

std::deque<std::function<void(CDialog&)>>& modalActions() {
    static std::deque<std::function<void(CDialog&)>> actions;
    return actions;
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &press);
    if (target) QApplication::sendEvent(target, &release);
}

}  // namespace

void answerMessageBoxes(std::function<int(const MessageBoxRequest&)> answer) {
    setMessageBoxHook(std::move(answer));
}

void chooseFromMenus(std::function<UINT(const CMenu&)> choose) {
    setSystemMenuHook(std::move(choose));
}

void answerFileDialogs(std::function<std::optional<std::string>(const FileDialogRequest&)> answer) {
    setFileDialogHook(std::move(answer));
}

// Actions are handed out in the order they were queued, one for each call of the hook: after A and
// B are queued, the first call gets A, the second B and a third an empty function. An action
// leaves the queue before it runs, so one that opens another dialog does not meet itself again.
void whenModal(std::function<void(CDialog&)> action) {
    modalActions().push_back(std::move(action));
    setModalHook([]() -> std::function<void(CDialog&)> {
        if (modalActions().empty()) return {};
        auto next = std::move(modalActions().front());
        modalActions().pop_front();
        return next;
    });
}
// The hook stays installed, but with an empty queue it has nothing to hand out.
void clearModalActions() { modalActions().clear(); }
int pendingModalActions() { return static_cast<int>(modalActions().size()); }

HelpWindow helpWindow() { return helpWindowState(); }
// The qualifier matters: without it the function would call itself.
bool followHelpLink(const std::string& text) { return platform::followHelpLink(text); }

void pressKey(CWnd& window, Key key) {
    QWidget* widget = window.windowData().widget;
    if (!widget) return;
    // The key goes where the window's own focus is, even if the window is not the active one, and
    // to the window itself when no control has the focus.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    switch (key) {
        case Key::Enter: return sendKey(target, Qt::Key_Return, Qt::NoModifier);
        case Key::Escape: return sendKey(target, Qt::Key_Escape, Qt::NoModifier);
        case Key::Tab: return sendKey(target, Qt::Key_Tab, Qt::NoModifier);
        case Key::Space: return sendKey(target, Qt::Key_Space, Qt::NoModifier);
        case Key::CtrlF: return sendKey(target, Qt::Key_F, Qt::ControlModifier);
        case Key::F1: return sendKey(target, Qt::Key_F1, Qt::NoModifier);
        case Key::AltSpace: return sendKey(target, Qt::Key_Space, Qt::AltModifier);
        case Key::Menu: return sendKey(target, Qt::Key_Menu, Qt::NoModifier);
        case Key::ShiftF10: return sendKey(target, Qt::Key_F10, Qt::ShiftModifier);
    }
}

// The toolkit's click emits clicked, which DialogWidget turns into WM_COMMAND; a disabled button
// ignores it.
void click(CWnd& button) {
    if (auto* widget = dynamic_cast<QAbstractButton*>(button.windowData().widget.data()))
        widget->click();
}

// The point is relative to the window. For a child at (10, 20), the point (15, 25) becomes (5, 5)
// in the event. A child that does not handle the event passes it up to the dialog.
void rightClick(CWnd& window, int x, int y) {
    QWidget* widget = window.windowData().widget;
    if (!widget) return;
    QPoint point(x, y);
    QWidget* target = widget->childAt(point);
    if (!target) target = widget;
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(widget, point),
                            widget->mapToGlobal(point));
    QApplication::sendEvent(target, &event);
}

int focusedControlId(CWnd& dialog) {
    QWidget* widget = dialog.windowData().widget;
    if (!widget || !widget->focusWidget()) return 0;
    // A widget without the property also gives 0, so 0 means no focus or no id.
    return widget->focusWidget()->property(kControlIdProperty).toInt();
}

std::string selectedText(CWnd& edit) {
    auto* widget = dynamic_cast<QLineEdit*>(edit.windowData().widget.data());
    return widget ? widget->selectedText().toStdString() : std::string();
}

// A wrapped label is judged by the height its text needs at the present width, a one-line label by
// the width it needs. A label 30 high whose wrapped text needs 45 gives false.
bool showsWholeText(CWnd& text) {
    auto* label = dynamic_cast<QLabel*>(text.windowData().widget.data());
    if (!label) return false;
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    return label->sizeHint().width() <= label->width();
}

int caretPosition(CWnd& edit) {
    auto* widget = dynamic_cast<QLineEdit*>(edit.windowData().widget.data());
    return widget ? widget->cursorPosition() : -1;
}

// Only the pointer is stored, so the log must live as long as the window may write to it.
void recordPaints(CWnd& window, PaintLog* log) { window.windowData().paintLog = log; }

void recordProgress(CWnd& progressBar, ProgressLog* log) {
    progressBar.windowData().progressLog = log;
}

void minimize(CWnd& window) {
    if (QWidget* widget = window.windowData().widget) widget->showMinimized();
}

bool isResizable(CWnd& window) {
    QWidget* widget = window.windowData().widget;
    // A window of fixed size has equal minimum and maximum sizes, as DialogWidget's build sets
    // them.
    return widget && widget->minimumSize() != widget->maximumSize();
}

Image grabWindow(CWnd& window) {
    Image image;
    QWidget* widget = window.windowData().widget;
    if (!widget) return image;
    // Grabbing renders the widget through its paint event, so a dialog's owner receives WM_PAINT.
    // The fixed format leaves alpha out of the pixels.
    QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.width = picture.width();
    image.height = picture.height();
    image.pixels.reserve(static_cast<size_t>(image.width * image.height));
    // Pixels are stored row by row from the top: in an image 640 wide, (3, 2) is at index 2 * 640
    // + 3 = 1283.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            QRgb rgb = picture.pixel(x, y);
            image.pixels.push_back(RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
                                       static_cast<BYTE>(qBlue(rgb))));
        }
    return image;
}

std::string windowImagePng(CWnd& window) {
    QWidget* widget = window.windowData().widget;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The order counts: the widget is tested before grab is called on it, and the buffer must be
    // open before the picture is saved.
    if (!widget || !buffer.open(QIODevice::WriteOnly) || !widget->grab().save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}

// Handles what is already waiting and returns; it does not wait for new events.
void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace platform::seams
