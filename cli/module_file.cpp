#include "cli/module_file.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <filesystem>
#include <system_error>

#include "cli/module_image.h"

namespace foliara::cli {
namespace {

struct ProgramFolder {
    std::filesystem::path folder;  // empty if unknown
    std::string why;               // then why
};

// The running program's folder, from /proc/self/exe or, where /proc is not
// mounted, from the path the program was started by (AT_EXECFN) made
// absolute and free of links. That path is the one the kernel opened, so a
// relative one leads from the current folder to the program itself.
ProgramFolder programFolder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && program.is_absolute()) return {program.parent_path(), {}};
    std::string why = "/proc/self/exe: " + error.message();
    const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (!started) return {{}, why};
    std::error_code startedError;
    program = std::filesystem::canonical(started, startedError);
    if (!startedError) return {program.parent_path(), {}};
    return {{}, why + "; " + started + ": " + startedError.message()};
}

struct ModuleLocation {
    std::filesystem::path file;
    std::string error;  // why there is none
};

ModuleLocation moduleFile(const char* name) {
    ProgramFolder program = programFolder();
    if (program.folder.empty())
        return {{}, std::string("cannot tell where it is installed, to find ") + name + " beside it (" +
                        program.why + ")"};
    std::error_code error;
    for (const std::filesystem::path& candidate :
         {program.folder / name, program.folder / ".." / "lib" / "foliara" / name})
        if (std::filesystem::exists(candidate, error)) return {candidate, {}};
    return {program.folder / name, {}};  // for the message to name
}

}  // namespace

LoadedModule loadModuleEntry(const char* name, const char* entry, std::string_view buildId) {
    ModuleLocation module = moduleFile(name);
    if (!module.error.empty()) return {nullptr, module.error};
    const std::string file = module.file.string();
    ModuleImage image = readModuleImage(module.file);
    if (!image.fault.empty()) return {nullptr, file + ": " + image.fault};
    if (image.buildId != buildId)
        return {nullptr, file + " is not of this build of foliara-cli (" +
                             (image.buildId.empty() ? "it has no build ID" : "build ID " + image.buildId) +
                             ", where this build's is " + std::string(buildId) +
                             "): install FOLIARA again, or build it whole"};
    void* handle = dlopen(module.file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, dlerror()};
    void* address = dlsym(handle, entry);
    if (!address) return {nullptr, file + ": no " + entry};
    return {address, {}};
}

}  // namespace foliara::cli
