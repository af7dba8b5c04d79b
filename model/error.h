#pragma once
// The one base of every error the library throws: its message (what()), its
// kind, which the front ends turn into an exit status or an exception class,
// and where it was found, where it concerns a place in a file. Every room
// sees model/, so every room's errors derive from this.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace foliara {

enum class ErrorKind {
    Refused,   // a usage error or a refused value (a file's content included)
    File,      // a file could not be opened, read or written
    Resource,  // the system would not give threads or memory
};

// A place in a file or in an array: its name, the line (0: none) and the
// column (its header's name, or "reflectance[5]"; "": none).
struct ErrorPlace {
    std::string file;
    std::size_t line = 0;
    std::string column;
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message, ErrorPlace place = {})
        : std::runtime_error(message), kind_(kind), place_(std::move(place)) {}

    ErrorKind kind() const noexcept { return kind_; }
    const ErrorPlace& place() const noexcept { return place_; }

private:
    ErrorKind kind_;
    ErrorPlace place_;
};

// The kind of an error that is a file's unless `fileError` says not.
constexpr ErrorKind fileOrRefused(bool fileError) { return fileError ? ErrorKind::File : ErrorKind::Refused; }

}  // namespace foliara
