/*
 * Builds the texts shown when a file cannot be opened or written, the input variant adding the
 * system's reason, found by probing the path afresh.
 */
#include "data/file_messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foliara {

std::string couldNotOpenMessage(const std::string& path) { return "Could not Open File " + path; }

std::string unopenableReason(const std::string& path) {
    // Asked again of the system: a stream that failed to open keeps no reason.
    struct stat status {};
    // Opening a directory read-only succeeds on POSIX systems, so without this check a directory
    // would pass as openable and give no reason.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return {};
    }
    return std::strerror(errno);
}

std::string couldNotOpenInputMessage(const std::string& path) {
    std::string reason = unopenableReason(path);
    return couldNotOpenMessage(path) + (reason.empty() ? "" : ": " + reason);
}
std::string couldNotWriteMessage(const std::string& path) { return "Could not Write File " + path; }

}  // namespace foliara
