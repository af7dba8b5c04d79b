#pragma once
// The raster module (data/raster_module.h), loaded the first time a
// command reads or writes an image.

#include "data/raster.h"

namespace foliara::cli {

// Throws FileError naming the module when it cannot be loaded.
RasterDriver& rasterDriver();

}  // namespace foliara::cli
