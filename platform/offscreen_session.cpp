#include "platform/offscreen_session.h"

#include <QApplication>

namespace platform {
namespace {

int argc = 3;
char programName[] = "foliara";
char platformOption[] = "-platform";
char platformName[] = "offscreen";
char* argv[] = {programName, platformOption, platformName, nullptr};

}  // namespace

OffscreenSession::OffscreenSession() {
    if (!QApplication::instance()) application_ = std::make_unique<QApplication>(argc, argv);
}

OffscreenSession::~OffscreenSession() = default;

}  // namespace platform
