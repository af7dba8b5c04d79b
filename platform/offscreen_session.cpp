#include "platform/offscreen_session.h"

#include <QApplication>

#include <cstdio>

namespace platform {
namespace {

int argc = 3;
char programName[] = "foliara";
char platformOption[] = "-platform";
char platformName[] = "offscreen";
char* argv[] = {programName, platformOption, platformName, nullptr};

// Without a screen there is no desktop session either, and the toolkit says
// so in warnings (no runtime folder, no session bus) that would only clutter
// the command line's output; its errors still come through.
void keepOnlyErrors(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

OffscreenSession::OffscreenSession() {
    if (QApplication::instance()) return;
    qInstallMessageHandler(keepOnlyErrors);
    application_ = std::make_unique<QApplication>(argc, argv);
}

OffscreenSession::~OffscreenSession() = default;

}  // namespace platform
