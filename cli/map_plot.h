#pragma once
// plot --map: one band of a parameter map (or of any raster) as a picture,
// drawn by the plot's drawing module.

#include <string>

namespace foliara::cli {

// Throws UsageError for a band the map does not have (naming those it
// has), FileError for a map that cannot be read or a picture not written.
void plotMap(const std::string& map, const std::string& band, const std::string& picture,
             bool quiet);

}  // namespace foliara::cli
