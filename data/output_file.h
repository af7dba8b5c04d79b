#pragma once
// An output file written as it goes that never leaves a truncated file in
// place of the previous one: the data goes to a temporary file beside the
// target, named .<name>.foliara-tmp-XXXXXX, which is renamed over it only
// once everything is written and closed.
//
// "-" writes to standard output. A symbolic link is followed to the file it
// names. A target that is not a regular file (a device, a pipe, a socket,
// also when a link such as /dev/stdout names it) is written directly and
// never replaced. An existing regular file that has no write permission is
// refused, even for a user whom the system would let write it, because
// replacing a file that was made read-only loses data.
//
// The replacement keeps the owner, group and mode of the file it replaces.
// Where it cannot (a folder the user may not write, an owner the user may not
// give a file, a file with other hard links), the file is written in place
// instead: then a failed write leaves it incomplete, and commit() says so.

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace foliara {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an uncommitted file is discarded, the target untouched

    // False when the target cannot be created or may not be written.
    bool open(const std::string& path);
    // False on a write error (a full disk); commit() then fails too. What a
    // regular file gets is sent to the disk behind, every few megabytes.
    bool write(std::string_view data);
    // True when what was written can be rewritten in place (a regular
    // file); standard output and devices cannot be.
    bool canRewrite() const { return mode_ == Mode::Replace || mode_ == Mode::InPlace; }
    // Overwrites data at offset from the start, then goes on at the end.
    bool rewrite(long offset, std::string_view data);
    // Flushes, closes and puts the file in place; false on any write or close
    // error, in which case a replaced target is left as it was.
    bool commit();
    // Gives up: a replaced target is left as it was (standard output and a
    // file written in place keep what they got).
    void discard();

private:
    enum class Mode { Closed, Replace, InPlace, Direct, StandardOutput };

    bool openDirect(const std::string& path);
    bool openInPlace();
    bool openReplacement(const struct ::stat* replaced);
    void startWriteback();

    // Bytes of a regular file after which the disk is asked to write what it got.
    static constexpr std::size_t kWritebackStep = std::size_t{8} << 20;

    Mode mode_ = Mode::Closed;
    std::FILE* stream_ = nullptr;
    std::string target_;     // the file finally written, links followed
    std::string temporary_;  // Replace mode only
    int temporarySlot_ = -1;
    bool failed_ = false;
    std::size_t unsent_ = 0;  // bytes written since the last writeback was started
    off_t sentUpTo_ = 0;      // the file's bytes the disk was asked to write
};

// A temporary file for a writer that fills it by other means (a library that
// takes a file name) and then puts it in place: named and removed on a signal
// as OutputFile's own, removed when dropped or destroyed unless moved.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { drop(); }

    // Makes a new empty file beside `target`, with the mode of any new file;
    // false when the folder does not allow one.
    bool create(const std::string& target);
    // Takes over a file that a library made beside another temporary (the
    // header it writes with its data), so that it is removed as this
    // class's own; false when there is no such file.
    bool adopt(const std::string& path);
    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // Puts the file's data on the disk and renames it over `target`; false
    // (the file then dropped) when either fails.
    bool moveTo(const std::string& target);
    void drop();

private:
    std::string path_;
    int slot_ = -1;
};

// Removes the temporary files of every OutputFile and TemporaryFile open now,
// leaving their targets as they were. Only async-signal-safe calls: for a
// front end's handler of SIGINT and SIGTERM.
void removeTemporaryOutputFiles() noexcept;

}  // namespace foliara
