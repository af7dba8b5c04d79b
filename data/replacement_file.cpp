#include "data/replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace foliara {
namespace {

// mkstemp makes the file private; the output gets the mode of any new file.
void giveNewFileMode(int descriptor) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}

// "" and the file to write (links followed), or why it may not be replaced.
std::string refusalOf(const std::string& path, std::string& target) {
    std::error_code error;
    std::filesystem::path resolved = path;
    for (int hops = 0; std::filesystem::is_symlink(resolved, error); ++hops) {
        if (hops == 40) return "too many symbolic links";
        std::filesystem::path link = std::filesystem::read_symlink(resolved, error);
        resolved = link.is_absolute() ? link : resolved.parent_path() / link;
    }
    target = resolved.string();
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return {};  // a new file
    if (!S_ISREG(st.st_mode)) return "not a regular file, which a table would replace";
    if ((st.st_mode & 0222) == 0) return "the file is read-only";
    return {};
}

}  // namespace

std::string prepareReplacement(const std::string& path, std::string& target, std::string& temporary) {
    if (std::string reason = refusalOf(path, target); !reason.empty()) return reason;
    // A unique name beside the target, so that the rename stays on one file system.
    std::string name = path + ".XXXXXX";
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) return "cannot create a file beside it";
    giveNewFileMode(descriptor);
    close(descriptor);
    temporary = name;
    return {};
}

}  // namespace foliara
