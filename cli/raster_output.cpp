#include "cli/raster_output.h"

#include <filesystem>
#include <fstream>

#include "cli/commands.h"
#include "cli/raster_driver.h"
#include "data/file_messages.h"

namespace foliara::cli {

std::string enviHeaderOf(const std::string& target) {
    return std::filesystem::path(target).replace_extension(".hdr").string();
}

RasterOutput::RasterOutput(const std::string& target, RasterFormat format,
                           const RasterLayout& layout)
    : target_(target), format_(format) {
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
    std::string error = writer_->close();
    writer_.reset();
    if (!error.empty()) throw FileError{{couldNotWriteMessage(target_) + ": " + error}};
    if ((format_ == RasterFormat::Envi && !header_.moveTo(enviHeaderOf(target_))) ||
        !data_.moveTo(target_))
        throw FileError{{couldNotWriteMessage(target_)}};
}

}  // namespace foliara::cli
