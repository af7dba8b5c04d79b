#pragma once
// The modules foliara-cli loads for some of its commands, so that the others
// start without the libraries those need.

#include <string>
#include <string_view>

namespace foliara::cli {

struct LoadedModule {
    void* entry = nullptr;  // the entry's address; nullptr if not loaded
    std::string error;      // why not, naming the module
};

// The entry of the module `name` of this very build, found beside the
// program (a build) or in lib/foliara of its prefix (installed), never in
// the current folder. Before the loader runs any of its code, its file must
// be a whole module whose GNU build ID is buildId (hexadecimal), the one
// the caller was made with. Never closed: the libraries it brings may keep
// threads and handlers of their own until exit.
LoadedModule loadModuleEntry(const char* name, const char* entry, std::string_view buildId);

}  // namespace foliara::cli
