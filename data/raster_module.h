#pragma once
// The raster module (data/raster_gdal.cpp) as a loader finds it: its file
// name, beside foliara-cli or in lib/foliara of its prefix, and its one
// export, unmangled so that it can be looked up.

namespace foliara {

class RasterDriver;

inline constexpr const char* kRasterModule = "foliara-raster.so";
inline constexpr const char* kRasterEntry = "foliaraRasterDriver";
using RasterDriverFunction = RasterDriver* (*)();

}  // namespace foliara
