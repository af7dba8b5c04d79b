#pragma once
// Text read a line at a time with a bound on a line's length, so that a file
// without line ends (a device such as /dev/zero, old Mac line ends, one line
// of 20 MB) is refused at the first overrun instead of read whole.

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace foliara {

class BoundedLineReader {
public:
    // The buffer is left uninitialised: a generous bound costs no time.
    BoundedLineReader(std::istream& stream, std::size_t maxLength)
        : stream_(stream),
          size_(maxLength + 1),
          buffer_(std::make_unique_for_overwrite<char[]>(size_)) {}

    enum class Result { Line, End, TooLong };
    // The next line without its "\n" (a "\r" before it is dropped too). End
    // at the end of the stream or a read error (stream().bad() tells which).
    Result next(std::string& line);

    std::size_t maxLength() const { return size_ - 1; }
    std::size_t bytesRead() const { return bytesRead_; }
    std::istream& stream() const { return stream_; }

private:
    std::istream& stream_;
    std::size_t size_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bytesRead_ = 0;
};

// "line 7 is longer than 32768 characters": why a reader refuses the file.
std::string tooLongLineReason(std::size_t lineNumber, std::size_t maxLength);

}  // namespace foliara
