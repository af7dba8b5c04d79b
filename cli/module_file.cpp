/*
 * Finds a module's file relative to the running program and resolves one symbol in it. Failures
 * come back as text in the returned struct instead of being thrown.
 */
#include "cli/module_file.h"

#include <dlfcn.h>

#include <system_error>

namespace foliara::cli {

std::filesystem::path moduleFile(const char* name) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path folder = error ? std::filesystem::path(".") : program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / name, folder / ".." / "lib" / "foliara" / name})
        if (std::filesystem::exists(candidate, error)) return candidate;
    return folder / name;
}

LoadedModule loadModuleEntry(const char* name, const char* entry) {
    std::filesystem::path module = moduleFile(name);
    // RTLD_NOW binds the functions at load, so an unresolved one gives an error here and not
    // midway through a command.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, dlerror()};
    void* address = dlsym(handle, entry);
    if (!address) return {nullptr, module.string() + ": no " + entry};
    return {address, {}};
}

}  // namespace foliara::cli
