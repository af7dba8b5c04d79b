#include "ui/window_run_observer.h"

#include <cstdio>

#include "platform/win_app.h"

namespace ui {

// A bar of four steps, each stage one: a run on the built-in spectra fills
// it exactly, and a file load's extra step after the albino file wraps it
// round to the bottom once.
constexpr int kProgressSteps = 4;

void WindowRunObserver::reached(foliara::RunStage stage) {
    if (stage == foliara::RunStage::Started) {
        progressBar_.SendMessageA(PBM_SETRANGE, 0, MAKELPARAM(0, kProgressSteps));
        progressBar_.SendMessageA(PBM_SETSTEP, 1);
        progressBar_.SendMessageA(PBM_SETPOS, 0);
    }
    progressBar_.SendMessageA(PBM_STEPIT);
}

void WindowRunObserver::ended() { progressBar_.SendMessageA(PBM_SETPOS, 0); }

void WindowRunObserver::showMessage(const std::string& text) { AfxMessageBox(text, MB_OK); }

void WindowRunObserver::showStatus(const std::string& text) {
    // No line end: a terminal shows the texts of one run on one line.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace ui
