#pragma once
// The main window's side of a spectral run: its progress bar and message
// boxes; the progress texts go to standard output.

#include "data/run_observer.h"
#include "platform/wnd.h"

namespace ui {

class WindowRunObserver : public foliara::RunObserver {
public:
    explicit WindowRunObserver(CWnd& progressBar) : progressBar_(progressBar) {}

    void reached(foliara::RunStage stage) override;
    void showMessage(const std::string& text) override;
    void showStatus(const std::string& text) override;
    void ended() override;

private:
    CWnd& progressBar_;
};

}  // namespace ui
