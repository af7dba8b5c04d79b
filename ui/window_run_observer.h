#pragma once
// The main window's side of a spectral run: its progress bar, message boxes
// and repaint; the progress texts go to standard output.

#include "model/run_observer.h"
#include "platform/wnd.h"

namespace ui {

class WindowRunObserver : public foliara::RunObserver {
public:
    WindowRunObserver(CWnd& window, CWnd& progressBar) : window_(window), progressBar_(progressBar) {}

    void beginProgress(int steps) override;
    void stepProgress() override;
    void resetProgress() override;
    void showMessage(const std::string& text) override;
    void showStatus(const std::string& text) override;
    void resultsChanged() override;

private:
    CWnd& window_;
    CWnd& progressBar_;
};

}  // namespace ui
