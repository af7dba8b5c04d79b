#pragma once
// The command line's side of a run: progress texts on standard error, failure
// messages kept for the error the command throws.

#include <cstdio>
#include <string>
#include <vector>

#include "data/run_observer.h"
#include "text/quoted_input.h"

namespace foliara::cli {

class ConsoleObserver : public RunObserver {
public:
    explicit ConsoleObserver(bool quiet) : quiet_(quiet) {}

    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showStatus(const std::string& text) override {
        if (!quiet_) std::fprintf(stderr, "%s\n", terminalText(text).c_str());
    }

    std::vector<std::string> messages;

private:
    bool quiet_;
};

}  // namespace foliara::cli
