#pragma once
// A raster written as it goes that never leaves a partial file under its
// target's name: GDAL writes a temporary file beside the target (and, for
// ENVI, its header beside that), which commit() renames into place. The
// temporaries are removed if the command fails or is interrupted.

#include <memory>
#include <string>

#include "data/output_file.h"
#include "data/raster.h"

namespace foliara::cli {

class RasterOutput {
public:
    // Throws FileError naming the target when it cannot be created.
    RasterOutput(const std::string& target, RasterFormat format, const RasterLayout& layout);

    // Throws FileError when the window cannot be written.
    void write(const RasterWindow& window, const std::vector<float>& values);
    // Closes the raster and puts it in place; throws FileError.
    void commit();

private:
    std::string target_;
    RasterFormat format_;
    TemporaryFile data_;
    TemporaryFile header_;  // ENVI only
    std::unique_ptr<RasterWriter> writer_;
};

// The format a raster of that name is written in: .tif or .tiff GeoTIFF,
// .img, .dat or .bsq ENVI, .nc netCDF; throws UsageError for another name.
RasterFormat rasterFormatOf(const std::string& output);

// The header an ENVI raster of that name is read with: its name with the
// suffix replaced by .hdr.
std::string enviHeaderOf(const std::string& target);

}  // namespace foliara::cli
