#pragma once
// The modules foliara-cli loads for some of its commands, so that the others
// start without the libraries those need.

#include <filesystem>
#include <string>

namespace foliara::cli {

// Where the module `name` is: beside the program in a build, in lib/foliara
// of the prefix once installed (beside the program if in neither, for the
// loader's message to name).
std::filesystem::path moduleFile(const char* name);

struct LoadedModule {
    void* entry = nullptr;  // the entry's address; nullptr if not loaded
    std::string error;      // why not, naming the module
};

// The module's entry. Never closed: the libraries it brings may keep threads
// and handlers of their own until exit.
LoadedModule loadModuleEntry(const char* name, const char* entry);

}  // namespace foliara::cli
