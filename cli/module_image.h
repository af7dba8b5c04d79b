#pragma once
// What foliara-cli reads of a module's file before handing it to the loader,
// which runs the module's constructors as it loads it and maps its segments
// whole: a page of a segment that lies past the end of a truncated file is a
// SIGBUS when it is first touched. So the file is read, not mapped, and
// refused unless it is an ELF shared object of this machine whose loaded
// segments all lie within it.

#include <filesystem>
#include <string>

namespace foliara::cli {

struct ModuleImage {
    // The GNU build ID of the link that made the module, in hexadecimal
    // (empty if it has none): two modules with the same are the same build.
    std::string buildId;
    // Why the file cannot be loaded (such as "truncated: ..."); empty if it can.
    std::string fault;
};

ModuleImage readModuleImage(const std::filesystem::path& file);

}  // namespace foliara::cli
