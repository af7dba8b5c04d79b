#include "data/bounded_line.h"

namespace foliara {

BoundedLineReader::Result BoundedLineReader::next(std::string& line) {
    if (!stream_.getline(buffer_.get(), static_cast<std::streamsize>(size_)) &&
        stream_.gcount() == 0)
        return Result::End;
    auto extracted = static_cast<std::size_t>(stream_.gcount());
    bytesRead_ += extracted;
    // A full buffer without a line end: the line goes on past the bound.
    if (stream_.fail() && !stream_.eof()) return Result::TooLong;
    line.assign(buffer_.get(), stream_.eof() ? extracted : extracted - 1);  // less the "\n"
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Result::Line;
}

std::string tooLongLineReason(std::size_t lineNumber, std::size_t maxLength) {
    return "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(maxLength) +
           " characters";
}

}  // namespace foliara
