#include "ui/window_run_observer.h"

#include <cstdio>

#include "platform/win_app.h"

namespace ui {

void WindowRunObserver::beginProgress(int steps) {
    progressBar_.SendMessageA(PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(steps)));
    progressBar_.SendMessageA(PBM_SETSTEP, 1);
    progressBar_.SendMessageA(PBM_SETPOS, 0);
}

void WindowRunObserver::stepProgress() { progressBar_.SendMessageA(PBM_STEPIT); }

void WindowRunObserver::resetProgress() { progressBar_.SendMessageA(PBM_SETPOS, 0); }

void WindowRunObserver::showMessage(const std::string& text) { AfxMessageBox(text, MB_OK); }

void WindowRunObserver::showStatus(const std::string& text) {
    // No line end: a terminal shows the texts of one run on one line.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void WindowRunObserver::resultsChanged() {
    window_.InvalidateRect(nullptr, FALSE);
    window_.UpdateWindow();
}

}  // namespace ui
