/*
 * Shows a modal message box and translates the button into a Windows result code, or lets the hook
 * answer without making a window. The caller is blocked until there is an answer.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

std::function<int(const MessageBoxRequest&)>& hook() {
    static std::function<int(const MessageBoxRequest&)> f;
    return f;
}

}  // namespace

void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> answer) {
    hook() = std::move(answer);
}

int showMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type) {
    if (hook()) return hook()({text, caption, type});
    if (!owner) owner = QApplication::activeModalWidget();
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // Keeps a "<" in a file name, for one, from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setIcon((type & MB_ICONEXCLAMATION) ? QMessageBox::Warning : QMessageBox::NoIcon);
    if ((type & MB_YESNO) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // Anything but Yes counts as IDNO, so a box closed without a button refuses.
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

}  // namespace platform
