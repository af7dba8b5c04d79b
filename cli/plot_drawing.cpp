/*
 * Calls the two drawing functions through the module, looked up by name and build id on each call.
 * A failed load comes back as the error text, a drawing as PNG bytes.
 */
#include "cli/plot_drawing.h"

#include "cli/module_file.h"
#include "cli/plot_drawing_build_id.h"

namespace foliara::cli {

PlotDrawingResult plotImagePngThroughModule(const ui::PlotImageRequest& request,
                                            RunStatus outcome) {
    LoadedModule module =
        loadModuleEntry(kPlotDrawingModule, kPlotDrawingEntry, kPlotDrawingBuildId);
    if (!module.entry) return {{}, module.error};
    // The cast is unchecked here; the module's own source asserts at compile time that its entries
    // have these types.
    auto draw = reinterpret_cast<PlotImagePngFunction>(module.entry);
    PlotDrawingResult result;
    draw(&request, outcome, &result.png);
    return result;
}

PlotDrawingResult mapImagePngThroughModule(const platform::MapPicture& picture) {
    LoadedModule module =
        loadModuleEntry(kPlotDrawingModule, kMapDrawingEntry, kPlotDrawingBuildId);
    if (!module.entry) return {{}, module.error};
    PlotDrawingResult result;
    reinterpret_cast<MapImagePngFunction>(module.entry)(&picture, &result.png);
    return result;
}

}  // namespace foliara::cli
