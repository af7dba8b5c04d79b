#pragma once
// A progress bar on standard error, drawn over itself; only on a terminal.

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace foliara::cli {

class ProgressBar {
public:
    // total: what show() counts up to (bytes of a table, spectra).
    ProgressBar(bool shown, std::size_t total) : shown_(shown), total_(total) {}
    ~ProgressBar() { clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void setTotal(std::size_t total) { total_ = total; }

    // done of total so far; count and noun say what was finished ("12 leaves").
    void show(std::size_t done, std::size_t count, const char* noun) {
        if (!shown_) return;
        constexpr int kWidth = 30;
        double share = total_ > 0 ? std::min(1.0, double(done) / double(total_)) : 0;
        int filled = static_cast<int>(share * kWidth);
        int percent = static_cast<int>(share * 100);
        if (drawn_ && percent == percent_) return;  // a terminal redraws slowly
        percent_ = percent;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%% %zu %s", filled, "##############################",
                     kWidth - filled, "", percent, count, noun);
        std::fflush(stderr);
        drawn_ = true;
    }

    // Takes the bar off the line, so that the next message starts it afresh.
    void clear() {
        if (drawn_) std::fprintf(stderr, "\r\033[K");
        drawn_ = false;
    }

private:
    bool shown_;
    std::size_t total_;
    bool drawn_ = false;
    int percent_ = -1;
};

}  // namespace foliara::cli
