#pragma once
// What a spectral run tells the front end that runs it: the stages it
// reaches, failure messages and the few progress texts. Each front end
// overrides what it shows and leaves the rest to these no-ops; how a progress
// bar moves with the stages is the front end's to decide.

#include <string>

namespace foliara {

enum class RunStage {
    Started,
    MiddleSpectrumRead,  // the middle row of kSpectrumTable (the third of five), when files are read
    ResultFileOpened,   // the header is written
    HalfWritten,        // sample 210 (1450 nm) of the result file
    AllWritten,         // the last sample line, before the file is committed
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void reached(RunStage) {}
    // A failure, shown to the user and acknowledged before the run goes on.
    virtual void showMessage(const std::string&) {}
    // A progress text such as "Reading water absorption coefficients...".
    virtual void showStatus(const std::string&) {}
    // Called at the end of every run, whatever path it took.
    virtual void ended() {}
};

}  // namespace foliara
