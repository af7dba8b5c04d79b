#pragma once
// A result file that never leaves a truncated file in place of the previous
// one: the text goes to a temporary file beside the target, which is renamed
// over it only once everything is written and closed.
//
// "-" writes to standard output. A symbolic link is followed to the file it
// names. A target that exists but is not a regular file (a device, a pipe) is
// written directly and never replaced. An existing regular file that has no
// write permission is refused, even for a user whom the system would let
// write it, because replacing a file that was made read-only loses data.

#include <cstdio>
#include <string>

namespace foliara {

class ResultFile {
public:
    ResultFile() = default;
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    ~ResultFile();  // an uncommitted file is discarded, the target untouched

    // False when the target cannot be created or may not be written.
    bool open(const std::string& path);
    void write(const std::string& text) { text_ += text; }
    // Writes, closes and puts the file in place; false on any write or close
    // error (a full disk), in which case the target is left as it was.
    bool commit();

private:
    enum class Mode { Closed, Replace, Direct, StandardOutput };
    void discard();

    Mode mode_ = Mode::Closed;
    std::FILE* stream_ = nullptr;
    std::string target_;     // the file finally written, links followed
    std::string temporary_;  // Replace mode only
    std::string text_;
};

}  // namespace foliara
