#pragma once
// The command line's side of a run: progress texts and messages on standard error.

#include <cstdio>

#include "data/run_observer.h"

namespace foliara::cli {

class ConsoleObserver : public RunObserver {
public:
    explicit ConsoleObserver(bool quiet) : quiet_(quiet) {}

    void showMessage(const std::string& text) override {
        std::fprintf(stderr, "foliara-cli: %s\n", text.c_str());
    }
    void showStatus(const std::string& text) override {
        if (!quiet_) std::fprintf(stderr, "%s\n", text.c_str());
    }

private:
    bool quiet_;
};

}  // namespace foliara::cli
