#include "cli/plot_drawing.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace foliara::cli {
namespace {

// Where the module may be: beside the program in a build, in lib/foliara of
// the prefix once installed.
std::filesystem::path findModule() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path folder = error ? std::filesystem::path(".") : program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kPlotDrawingModule, folder / ".." / "lib" / "foliara" / kPlotDrawingModule})
        if (std::filesystem::exists(candidate, error)) return candidate;
    return folder / kPlotDrawingModule;
}

}  // namespace

PlotDrawingResult plotImagePngThroughModule(const ui::PlotImageRequest& request,
                                            RunStatus outcome) {
    std::filesystem::path module = findModule();
    // Never closed: the toolkit keeps threads and handlers of its own until exit.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {{}, dlerror()};
    auto draw = reinterpret_cast<PlotImagePngFunction>(dlsym(handle, kPlotDrawingEntry));
    if (!draw) return {{}, module.string() + ": no " + kPlotDrawingEntry};
    PlotDrawingResult result;
    draw(&request, outcome, &result.png);
    return result;
}

}  // namespace foliara::cli
