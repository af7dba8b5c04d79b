// The program's entry point: the toolkit starts, then the one global
// application object runs the program in InitInstance.

#include <QApplication>

#include "platform/win_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}
