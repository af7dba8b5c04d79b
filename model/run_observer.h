#pragma once
// What a spectral run tells the front end that runs it: the steps of a
// progress bar of range 0..steps, failure messages and the few progress texts.
// The main window drives its progress bar and message boxes with it; the
// command line writes to standard error.

#include <string>

namespace foliara {

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Range 0..steps, step 1, position 0.
    virtual void beginProgress(int steps) = 0;
    virtual void stepProgress() = 0;
    // Position 0; called at the end of every run, whatever path it took.
    virtual void resetProgress() = 0;
    // A failure, shown to the user and acknowledged before the run goes on.
    virtual void showMessage(const std::string& text) = 0;
    // A progress text such as "Reading water absorption coefficients...".
    virtual void showStatus(const std::string& text) = 0;
    // The results have changed (or the run has ended): redraw them now.
    virtual void resultsChanged() = 0;
};

}  // namespace foliara
