#pragma once
// The messages of a file that cannot be opened or written, in the wording
// every front end shows, with the system's reason where one is known.

#include <string>

namespace foliara {

// "Could not Open File %s" with the path in place of %s.
std::string couldNotOpenMessage(const std::string& path);
// Why a file to read cannot be opened, in the system's words ("No such file
// or directory", "Permission denied", "Is a directory"); empty if it can.
std::string unopenableReason(const std::string& path);
// "Could not Open File %s: <reason>" for a file to read.
std::string couldNotOpenInputMessage(const std::string& path);
std::string couldNotWriteMessage(const std::string& path);

}  // namespace foliara
