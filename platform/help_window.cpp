/*
 * Shows a Markdown guide in a single text browser window and routes the links clicked in it. The
 * window is held through a guarded pointer, which the other functions consult, so they cope with a
 * window the user has already closed. Real clicks and followHelpLink both arrive at followLink
 * through the anchorClicked signal.
 */
#include "platform/help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>

#include "platform/win_app.h"
#include "platform/window_data.h"

namespace platform {
namespace {

// QPointer turns null when the window is deleted, whether by its close box, by its owner's end or
// by closeHelpWindow.
QPointer<QTextBrowser>& current() {
    static QPointer<QTextBrowser> window;
    return window;
}

// "## Printing" loses everything up to the first space and gives "Printing"; "#Printing" has no
// space, so indexOf gives -1, nothing is removed and the "#" stays.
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

// A link within the guide scrolls to its heading; a link the application takes
// is its business; any other opens in the desktop's browser.
void followLink(QTextBrowser& window, const QUrl& url) {
    if (url.scheme().isEmpty() && url.hasFragment()) return window.scrollToAnchor(url.fragment());
    CWinApp* app = AfxGetApp();
    if (app && app->OnHelpLink(url.toString().toStdString())) return;
    QDesktopServices::openUrl(url);
}

}  // namespace

void showHelpWindow(const std::string& markdown) {
    closeHelpWindow();
    QString document = QString::fromStdString(markdown);
    auto* window = new QTextBrowser(ownerOfHelp());
    // Keeps the browser a window of its own although it has a parent; the parent still deletes it.
    window->setWindowFlags(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(titleOf(document));
    // Without this the browser would try to load the link itself besides emitting anchorClicked.
    window->setOpenLinks(false);
    QObject::connect(window, &QTextBrowser::anchorClicked, window,
                     [window](const QUrl& url) { followLink(*window, url); });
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

// Takes the first link in document order whose fragment matches the text exactly; a link with
// mixed formatting is split into several fragments.
bool followHelpLink(const std::string& text) {
    QTextBrowser* window = current();
    if (!window) return false;
    for (QTextBlock block = window->document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor() && fragment.fragment().text().toStdString() == text) {
                emit window->anchorClicked(QUrl(format.anchorHref()));
                return true;
            }
        }
    return false;
}

}  // namespace platform
