#pragma once
// A file written whole beside its target and then renamed over it, so that a
// failed or abandoned output leaves the previous file as it was. A symbolic
// link is followed to the file it names; as for OutputFile, a target that is
// not a regular file (a device, a pipe, a folder) or that is read-only is
// refused, never replaced.

#include <string>

namespace foliara {

// "" with `target` (the path, links followed) and `temporary` (a new empty
// file beside it, with the mode of any new file); or why the path may not be
// replaced, nothing created then.
std::string prepareReplacement(const std::string& path, std::string& target, std::string& temporary);

}  // namespace foliara
