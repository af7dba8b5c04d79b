#pragma once
// Making windows without a display: for tests, benchmarks and the command line's
// pictures. While a session lives the program can make windows, paint and
// grab them; nothing reaches a screen.

#include <memory>

class QApplication;

namespace platform {

class OffscreenSession {
public:
    OffscreenSession();
    ~OffscreenSession();
    OffscreenSession(const OffscreenSession&) = delete;
    OffscreenSession& operator=(const OffscreenSession&) = delete;

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace platform
