#pragma once
// Rasters: image cubes read and maps written a window of pixels at a time.
// The types here are plain; the code that reads and writes the files is a
// module of its own (data/raster_gdal.cpp), loaded by the command that
// needs it, so that the other commands start without its libraries.
//
// Pixel buffers are pixel-major: value (row r, column c, band b) of a window
// w pixels wide and of B bands is at ((r * w) + c) * B + b, so that a pixel's
// spectrum is contiguous.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace foliara {

// One band as the file describes it; metadata items the file does not have
// stay empty.
struct RasterBand {
    std::string description;  // the band's name ("chlorophyllContent", "Band 12")
    std::string unit;         // of its values
    std::string wavelength;   // its centre, as written, in wavelengthUnit
    std::string fwhm;         // its width, as written, in wavelengthUnit
    std::string wavelengthUnit;
    bool bad = false;  // marked as a bad band (ENVI bbl = 0)
};

// Where the pixels lie: an affine geotransform and a projection in WKT, as
// a GIS reads them; a raster without either has them empty.
struct Georeference {
    std::array<double, 6> transform{0, 1, 0, 0, 0, 1};
    bool hasTransform = false;
    std::string projection;  // WKT
};

struct RasterInfo {
    std::string path;
    int width = 0, height = 0;
    std::vector<RasterBand> bands;
    Georeference georeference;
    // The values are stored as integers (their scale matters).
    bool integerValues = false;
    // The file's whole-image items (an ENVI header's fields, lower case,
    // blanks as underscores, lists without braces): "reflectance_scale_factor".
    std::vector<std::pair<std::string, std::string>> metadata;

    // The whole-image item of that key, or "".
    std::string item(const std::string& key) const {
        for (const auto& [k, v] : metadata)
            if (k == key) return v;
        return {};
    }
};

struct RasterWindow {
    int x = 0, y = 0;  // first column and row
    int width = 0, height = 0;
    std::size_t pixels() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// An open raster; an alpha band is its mask, none of info().bands.
// read() fills `values` (pixel-major, info().bands.size()
// values a pixel) with the stored values after the band's scale and offset,
// NaN where a band's nodata value is, and `valid` with false where the
// file's mask or alpha band leaves a pixel out. Returns "" or why it failed.
class RasterReader {
public:
    virtual ~RasterReader() = default;
    virtual const RasterInfo& info() const = 0;
    virtual std::string read(const RasterWindow& window, std::vector<float>& values,
                             std::vector<bool>& valid) = 0;
};

enum class RasterFormat { GeoTiff, Envi, Netcdf };

// What a written raster holds: float32 bands with their descriptions and
// units, the georeference and whole-image items.
struct RasterLayout {
    std::string title;  // what the file is, for the formats that say (ENVI's description)
    int width = 0, height = 0;
    std::vector<RasterBand> bands;
    Georeference georeference;
    std::vector<std::pair<std::string, std::string>> metadata;
};

// The name of a written band's variable where a format names them
// (netCDF): its description up to a colon ("status: 0 converged; ...").
inline std::string bandVariableName(const std::string& description) {
    return description.substr(0, description.find(':'));
}

// A raster being written to a file that the caller put in place of the
// target only once close() succeeded. Returns "" or why it failed.
class RasterWriter {
public:
    virtual ~RasterWriter() = default;
    // values pixel-major, layout.bands.size() values a pixel.
    virtual std::string write(const RasterWindow& window, const std::vector<float>& values) = 0;
    virtual std::string close() = 0;
};

struct RasterOpened {
    std::unique_ptr<RasterReader> reader;
    std::string error;  // why not, naming the file
};

struct RasterCreated {
    std::unique_ptr<RasterWriter> writer;
    std::string error;
};

// The module's one export: what it reads and writes.
class RasterDriver {
public:
    virtual ~RasterDriver() = default;
    virtual RasterOpened open(const std::string& path) = 0;
    // Writes `path` in `format`; a GeoTIFF is tiled and compressed. An ENVI
    // raster's header goes to path + ".hdr".
    virtual RasterCreated create(const std::string& path, RasterFormat format,
                                 const RasterLayout& layout) = 0;
};

}  // namespace foliara
