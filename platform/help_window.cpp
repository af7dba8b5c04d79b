#include "platform/help_window.h"

#include <QApplication>
#include <QPointer>
#include <QTextBrowser>

#include "platform/win_app.h"
#include "platform/window_data.h"

namespace platform {
namespace {

QPointer<QTextBrowser>& current() {
    static QPointer<QTextBrowser> window;
    return window;
}

QString titleOf(const QString& markdown) {
    QString first = markdown.section(QLatin1Char('\n'), 0, 0);
    if (first.startsWith(QLatin1Char('#'))) first.remove(0, first.indexOf(QLatin1Char(' ')) + 1);
    return first.trimmed();
}

// A window of the modal dialog that runs now is the only kind the user can
// reach while that dialog runs.
QWidget* ownerOfHelp() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->windowData().widget.data() : nullptr;
}

}  // namespace

void showHelpWindow(const std::string& markdown) {
    closeHelpWindow();
    QString document = QString::fromStdString(markdown);
    auto* window = new QTextBrowser(ownerOfHelp());
    window->setWindowFlags(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(titleOf(document));
    window->setOpenExternalLinks(true);
    window->setMarkdown(document);
    window->resize(640, 600);
    window->show();
    window->raise();
    current() = window;
}

void closeHelpWindow() { delete current().data(); }

HelpWindowState helpWindowState() {
    QTextBrowser* window = current();
    if (!window) return {};
    return {true, window->windowTitle().toStdString(), window->toPlainText().toStdString()};
}

}  // namespace platform
