/*
 * Writes a raster through a temporary file and moves it to its target on commit(). The constructor
 * creates the temporaries and the writer, write() passes windows on, and commit() closes and
 * renames, after which the writer is gone and write() must not be called.
 */
#include "cli/raster_output.h"

#include <filesystem>
#include <fstream>

#include "cli/commands.h"
#include "cli/raster_driver.h"
#include "data/file_messages.h"

namespace foliara::cli {

RasterFormat rasterFormatOf(const std::string& output) {
    std::string suffix = std::filesystem::path(output).extension().string();
    // The suffix is compared in lower case, so MAP.TIF is a GeoTIFF too. The cast to unsigned char
    // matters because tolower() is undefined for negative values.
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix == ".tif" || suffix == ".tiff") return RasterFormat::GeoTiff;
    if (suffix == ".img" || suffix == ".dat" || suffix == ".bsq") return RasterFormat::Envi;
    if (suffix == ".nc") return RasterFormat::Netcdf;
    throw UsageError{
        "-o " + output +
        ": a map is written as GeoTIFF (.tif), ENVI (.img, with its .hdr) or netCDF (.nc)"};
}

std::string enviHeaderOf(const std::string& target) {
    return std::filesystem::path(target).replace_extension(".hdr").string();
}

RasterOutput::RasterOutput(const std::string& target, RasterFormat format,
                           const RasterLayout& layout)
    : target_(target), format_(format) {
    // Loaded before the temporary is created, so a missing module leaves nothing to remove.
    RasterDriver& driver = rasterDriver();
    if (!data_.create(target)) throw FileError{{couldNotWriteMessage(target)}};
    if (format == RasterFormat::Envi) {
        // Made before GDAL writes it, so that an interrupt never leaves it.
        const std::string header = data_.path() + ".hdr";
        if (!std::ofstream(header) || !header_.adopt(header))
            throw FileError{{couldNotWriteMessage(target)}};
    }
    RasterCreated created = driver.create(data_.path(), format, layout);
    if (!created.writer) throw FileError{{couldNotWriteMessage(target) + ": " + created.error}};
    writer_ = std::move(created.writer);
}

void RasterOutput::write(const RasterWindow& window, const std::vector<float>& values) {
    if (std::string error = writer_->write(window, values); !error.empty())
        throw FileError{{couldNotWriteMessage(target_) + ": " + error}};
}

void RasterOutput::commit() {
    // Closing comes before the renames, since closing can still report an error and the target
    // must then stay as it was.
    std::string error = writer_->close();
    writer_.reset();
    if (!error.empty()) throw FileError{{couldNotWriteMessage(target_) + ": " + error}};
    // The header moves first, so a new ENVI raster does not appear under its name before its
    // header does.
    if ((format_ == RasterFormat::Envi && !header_.moveTo(enviHeaderOf(target_))) ||
        !data_.moveTo(target_))
        throw FileError{{couldNotWriteMessage(target_)}};
}

}  // namespace foliara::cli
