/*
 * Loads the raster module on first use and hands out the same driver from then on.
 */
#include "cli/raster_driver.h"

#include "cli/commands.h"
#include "cli/module_file.h"
#include "cli/raster_module_build_id.h"
#include "data/raster_module.h"

namespace foliara::cli {

RasterDriver& rasterDriver() {
    static RasterDriver* driver = nullptr;
    if (driver) return *driver;
    LoadedModule module = loadModuleEntry(kRasterModule, kRasterEntry, kRasterModuleBuildId);
    if (!module.entry) throw FileError{{"cannot load the raster module: " + module.error}};
    // Set only after a successful load, so a call after a failure tries again.
    driver = reinterpret_cast<RasterDriverFunction>(module.entry)();
    return *driver;
}

}  // namespace foliara::cli
