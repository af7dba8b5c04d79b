// The program's entry point: the toolkit starts, then the one global
// application object runs the program in InitInstance.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win_app.h"

namespace {

// Without a display the toolkit would abort the process with a core dump;
// a clear word and a failure status serve the user better.
bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The text of --help or --version when it is the one argument and the
// application has one, else "".
std::string answerWithoutWindow(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app || argc != 2) return {};
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return app->CommandLineHelp();
    if (std::strcmp(argv[1], "--version") == 0) return app->VersionText();
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (std::string text = answerWithoutWindow(argc, argv); !text.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    if (!displayNamed()) {
        std::fprintf(stderr,
                     "%s: no display to show the window on (DISPLAY is not set); "
                     "foliara-cli runs the same simulation without a window\n",
                     argc > 0 ? argv[0] : "foliara");
        return 1;
    }
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}
