// The module that reads and writes rasters through GDAL: every GDAL call of
// the project is here (data/raster.h says what it offers).

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <netcdf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "data/raster.h"
#include "data/raster_module.h"

namespace foliara {
namespace {

// GDAL keeps the blocks it read or is yet to write in one cache; by default
// a share of the machine's memory, which a cube read once, tile by tile,
// would fill for nothing. A few tiles' worth bounds a run by its tile.
constexpr GIntBig kBlockCacheBytes = GIntBig{256} << 20;
constexpr int kTileSize = 256;

std::string lastGdalError(const std::string& path, const char* doing) {
    const char* message = CPLGetLastErrorMsg();
    std::string why = message && *message ? message : "GDAL gave no reason";
    return path + ": cannot " + doing + ": " + why;
}

// GDAL's ENVI items come as the header writes them: a list in braces.
std::string withoutBraces(std::string value) {
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t");
    if (first == std::string::npos) return {};
    value = value.substr(first, last - first + 1);
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string itemOf(GDALMajorObject& object, const char* key, const char* domain = nullptr) {
    const char* value = object.GetMetadataItem(key, domain);
    return value ? value : "";
}

bool isInteger(GDALDataType type) {
    return type != GDT_Float32 && type != GDT_Float64 && type != GDT_CFloat32 &&
           type != GDT_CFloat64;
}

class GdalReader final : public RasterReader {
public:
    GdalReader(GDALDataset* dataset, std::string path) : dataset_(dataset) {
        info_.path = std::move(path);
        info_.width = dataset->GetRasterXSize();
        info_.height = dataset->GetRasterYSize();
        double transform[6];
        if (dataset->GetGeoTransform(transform) == CE_None) {
            std::copy(transform, transform + 6, info_.georeference.transform.begin());
            info_.georeference.hasTransform = true;
        }
        if (const char* wkt = dataset->GetProjectionRef(); wkt) info_.georeference.projection = wkt;
        for (const char* domain : {static_cast<const char*>(nullptr), "ENVI"})
            if (char** items = dataset->GetMetadata(domain))
                for (char** item = items; *item; ++item) {
                    char* key = nullptr;
                    const char* value = CPLParseNameValue(*item, &key);
                    if (key && value) info_.metadata.emplace_back(key, withoutBraces(value));
                    CPLFree(key);
                }
        const int count = dataset->GetRasterCount();
        for (int b = 1; b <= count; ++b) {
            GDALRasterBand* band = dataset->GetRasterBand(b);
            // An alpha band is no band of values but the pixels' mask. GDAL
            // makes it the mask of a grey or colour image alone, and only
            // without a nodata value: a cube's is read here.
            if (count > 1 && alphaBand_ == 0 && band->GetColorInterpretation() == GCI_AlphaBand) {
                alphaBand_ = b;
                continue;
            }
            bandMap_.push_back(b);
            RasterBand entry;
            entry.description = band->GetDescription();
            entry.unit = band->GetUnitType();
            entry.wavelength = itemOf(*band, "wavelength");
            entry.fwhm = itemOf(*band, "fwhm");
            entry.wavelengthUnit = itemOf(*band, "wavelength_units");
            if (entry.wavelength.empty()) {
                // GDAL's imagery items, in micrometres.
                entry.wavelength = itemOf(*band, "CENTRAL_WAVELENGTH_UM", "IMAGERY");
                entry.fwhm = itemOf(*band, "FWHM_UM", "IMAGERY");
                if (!entry.wavelength.empty()) entry.wavelengthUnit = "micrometers";
            }
            info_.integerValues = info_.integerValues || isInteger(band->GetRasterDataType());
            int has = 0;
            double nodata = band->GetNoDataValue(&has);
            nodata_.push_back(has ? nodata : std::numeric_limits<double>::quiet_NaN());
            hasNodata_.push_back(has != 0);
            scale_.push_back(band->GetScale());
            offset_.push_back(band->GetOffset());
            info_.bands.push_back(std::move(entry));
        }
        if (alphaBand_ == 0) {
            int flags = dataset->GetRasterBand(1)->GetMaskFlags();
            // A mask of the whole dataset (a mask file, an alpha band); one
            // made of the nodata value is handled band by band above.
            perDatasetMask_ =
                (flags & GMF_PER_DATASET) && !(flags & GMF_NODATA) && !(flags & GMF_ALL_VALID);
        }
    }
    ~GdalReader() override { GDALClose(dataset_); }

    const RasterInfo& info() const override { return info_; }

    std::string read(const RasterWindow& window, std::vector<float>& values,
                     std::vector<bool>& valid) override {
        const int bands = static_cast<int>(info_.bands.size());
        const std::size_t pixels = window.pixels();
        values.resize(pixels * static_cast<std::size_t>(bands));
        valid.assign(pixels, true);
        const GSpacing value = sizeof(float);
        CPLErrorReset();
        if (dataset_->RasterIO(GF_Read, window.x, window.y, window.width, window.height,
                               values.data(), window.width, window.height, GDT_Float32, bands,
                               bandMap_.data(), value * bands, value * bands * window.width, value,
                               nullptr) != CE_None)
            return lastGdalError(info_.path, "read its pixels");
        for (std::size_t p = 0; p < pixels; ++p)
            for (int b = 0; b < bands; ++b) {
                float& v =
                    values[p * static_cast<std::size_t>(bands) + static_cast<std::size_t>(b)];
                if (hasNodata_[b] && (v == static_cast<float>(nodata_[b]) ||
                                      (std::isnan(nodata_[b]) && std::isnan(v))))
                    v = std::numeric_limits<float>::quiet_NaN();
                else
                    v = static_cast<float>(v * scale_[b] + offset_[b]);
            }
        if (alphaBand_ > 0) {
            std::vector<float> alpha(pixels);
            if (dataset_->GetRasterBand(alphaBand_)
                    ->RasterIO(GF_Read, window.x, window.y, window.width, window.height,
                               alpha.data(), window.width, window.height, GDT_Float32, 0, 0,
                               nullptr) != CE_None)
                return lastGdalError(info_.path, "read its alpha band");
            for (std::size_t p = 0; p < pixels; ++p) valid[p] = alpha[p] != 0;
        }
        if (perDatasetMask_) {
            std::vector<unsigned char> mask(pixels);
            if (dataset_->GetRasterBand(1)->GetMaskBand()->RasterIO(
                    GF_Read, window.x, window.y, window.width, window.height, mask.data(),
                    window.width, window.height, GDT_Byte, 0, 0, nullptr) != CE_None)
                return lastGdalError(info_.path, "read its mask");
            for (std::size_t p = 0; p < pixels; ++p) valid[p] = mask[p] != 0;
        }
        return {};
    }

private:
    GDALDataset* dataset_;
    RasterInfo info_;
    std::vector<double> nodata_, scale_, offset_;
    std::vector<bool> hasNodata_;
    std::vector<int> bandMap_;  // the bands of values read, 1-based
    int alphaBand_ = 0;         // or 0
    bool perDatasetMask_ = false;
};

const char* driverName(RasterFormat format) {
    switch (format) {
        case RasterFormat::GeoTiff:
            return "GTiff";
        case RasterFormat::Envi:
            return "ENVI";
        case RasterFormat::Netcdf:
            return "netCDF";
    }
    return "GTiff";
}

// The options of a new raster: tiled and compressed where the format has it.
CPLStringList creationOptions(RasterFormat format) {
    CPLStringList options;
    switch (format) {
        case RasterFormat::GeoTiff:
            options.SetNameValue("TILED", "YES");
            options.SetNameValue("BLOCKXSIZE", std::to_string(kTileSize).c_str());
            options.SetNameValue("BLOCKYSIZE", std::to_string(kTileSize).c_str());
            options.SetNameValue("COMPRESS", "DEFLATE");
            options.SetNameValue("BIGTIFF", "IF_SAFER");
            break;
        case RasterFormat::Envi:
            // The header beside the data, named after it whatever its suffix:
            // the caller renames both.
            options.SetNameValue("SUFFIX", "ADD");
            options.SetNameValue("INTERLEAVE", "BSQ");
            break;
        case RasterFormat::Netcdf:
            options.SetNameValue("FORMAT", "NC4");
            options.SetNameValue("COMPRESS", "DEFLATE");
            break;
    }
    return options;
}

// GDAL names an ENVI raster's description after the file it wrote, here a
// temporary: the header says what the raster is instead.
std::string describeEnvi(const std::string& path, const std::string& title) {
    const std::string header = path + ".hdr";
    VSILFILE* in = VSIFOpenL(header.c_str(), "rb");
    if (!in) return path + ": cannot read its header";
    std::string text;
    char buffer[4096];
    for (size_t got; (got = VSIFReadL(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
    VSIFCloseL(in);
    auto start = text.find("description = {");
    auto end = start == std::string::npos ? start : text.find('}', start);
    if (end == std::string::npos) return {};
    text.replace(start, end + 1 - start, "description = {" + title + "}");
    VSILFILE* out = VSIFOpenL(header.c_str(), "wb");
    bool written = out && VSIFWriteL(text.data(), 1, text.size(), out) == text.size();
    if (out) written = VSIFCloseL(out) == 0 && written;
    return written ? std::string() : path + ": cannot write its header";
}

// An ENVI header keeps no band's own items: the bands' wavelengths and
// widths go in its lists, which readers of ENVI files take them from.
void describeEnviWavelengths(GDALDataset& dataset, const std::vector<RasterBand>& bands) {
    std::string wavelengths, widths;
    bool allWidths = true;
    for (const RasterBand& band : bands) {
        if (band.wavelength.empty()) return;
        wavelengths += (wavelengths.empty() ? "" : ", ") + band.wavelength;
        widths += (widths.empty() ? "" : ", ") + band.fwhm;
        allWidths = allWidths && !band.fwhm.empty();
    }
    if (wavelengths.empty()) return;
    dataset.SetMetadataItem("wavelength", ("{" + wavelengths + "}").c_str(), "ENVI");
    if (allWidths) dataset.SetMetadataItem("fwhm", ("{" + widths + "}").c_str(), "ENVI");
    dataset.SetMetadataItem("wavelength_units", bands.front().wavelengthUnit.c_str(), "ENVI");
}

// GDAL writes a netCDF raster's bands as variables Band1, Band2, ...: each
// is renamed after its band and described by its long_name.
std::string nameNetcdfVariables(const std::string& path, const std::vector<RasterBand>& bands) {
    int file = -1;
    if (int status = nc_open(path.c_str(), NC_WRITE, &file); status != NC_NOERR)
        return path + ": " + nc_strerror(status);
    int status = nc_redef(file);
    for (std::size_t b = 0; b < bands.size() && status == NC_NOERR; ++b) {
        int variable = -1;
        status = nc_inq_varid(file, ("Band" + std::to_string(b + 1)).c_str(), &variable);
        if (status == NC_NOERR)
            status = nc_rename_var(file, variable, bandVariableName(bands[b].description).c_str());
        if (status == NC_NOERR)
            status = nc_put_att_text(file, variable, "long_name", bands[b].description.size(),
                                     bands[b].description.c_str());
    }
    int closed = nc_close(file);
    if (status == NC_NOERR) status = closed;
    return status == NC_NOERR ? std::string() : path + ": " + nc_strerror(status);
}

class GdalWriter final : public RasterWriter {
public:
    GdalWriter(GDALDataset* dataset, std::string path, RasterFormat format,
               const RasterLayout& layout)
        : dataset_(dataset),
          path_(std::move(path)),
          format_(format),
          title_(layout.title),
          bands_(layout.bands),
          count_(static_cast<int>(layout.bands.size())) {}
    ~GdalWriter() override {
        if (dataset_) GDALClose(dataset_);
    }

    std::string write(const RasterWindow& window, const std::vector<float>& values) override {
        const GSpacing value = sizeof(float);
        CPLErrorReset();
        if (dataset_->RasterIO(GF_Write, window.x, window.y, window.width, window.height,
                               const_cast<float*>(values.data()), window.width, window.height,
                               GDT_Float32, count_, nullptr, value * count_,
                               value * count_ * window.width, value, nullptr) != CE_None)
            return lastGdalError(path_, "write its pixels");
        return {};
    }

    std::string close() override {
        CPLErrorReset();
        GDALDataset* dataset = std::exchange(dataset_, nullptr);
        // GDAL 3.6's close says nothing; a failed flush leaves its error.
        GDALClose(dataset);
        const bool closed = CPLGetLastErrorType() < CE_Failure;
        CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
        if (!closed) return lastGdalError(path_, "write it");
        if (format_ == RasterFormat::Envi) return describeEnvi(path_, title_);
        if (format_ == RasterFormat::Netcdf) return nameNetcdfVariables(path_, bands_);
        return {};
    }

private:
    GDALDataset* dataset_;
    std::string path_;
    RasterFormat format_;
    std::string title_;
    std::vector<RasterBand> bands_;
    int count_;
};

// A file of several variables (a netCDF map, whose bands the writer made
// variables) opens as subdatasets without a band: its variables, one band
// each on one grid, become the bands of one raster, each described by its
// long_name (the band's description as written) and keeping its unit and
// items.
// Takes `dataset`; returns it when it has no subdatasets, nullptr when they
// cannot be put together.
GDALDataset* variablesAsBands(GDALDataset* dataset) {
    std::vector<std::string> names;
    if (char** items = dataset->GetMetadata("SUBDATASETS"))
        for (char** item = items; *item; ++item) {
            char* key = nullptr;
            const char* value = CPLParseNameValue(*item, &key);
            if (key && value && std::string_view(key).ends_with("_NAME")) names.emplace_back(value);
            CPLFree(key);
        }
    if (names.empty()) return dataset;
    GDALClose(dataset);
    std::vector<const char*> sources;
    for (const std::string& name : names) sources.push_back(name.c_str());
    const char* arguments[] = {"-separate", nullptr};
    GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(const_cast<char**>(arguments), nullptr);
    auto* joined = static_cast<GDALDataset*>(GDALBuildVRT(
        "", static_cast<int>(sources.size()), nullptr, sources.data(), options, nullptr));
    GDALBuildVRTOptionsFree(options);
    if (!joined || joined->GetRasterCount() != static_cast<int>(names.size())) {
        if (joined) GDALClose(joined);
        return nullptr;
    }
    for (std::size_t b = 0; b < names.size(); ++b) {
        auto* variable = static_cast<GDALDataset*>(GDALOpenEx(
            names[b].c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        if (!variable) continue;
        GDALRasterBand* from = variable->GetRasterBand(1);
        GDALRasterBand* to = joined->GetRasterBand(static_cast<int>(b) + 1);
        std::string description = itemOf(*from, "long_name");
        to->SetDescription(description.empty() ? itemOf(*from, "NETCDF_VARNAME").c_str()
                                               : description.c_str());
        to->SetUnitType(from->GetUnitType());
        // A cube's wavelength, fwhm and wavelength_units, which are its attributes.
        to->SetMetadata(from->GetMetadata());
        GDALClose(variable);
    }
    return joined;
}

class GdalDriver final : public RasterDriver {
public:
    GdalDriver() {
        GDALAllRegister();
        GDALSetCacheMax64(kBlockCacheBytes);
        // Messages come back to the caller through lastGdalError, never on
        // the terminal.
        CPLSetErrorHandler(CPLQuietErrorHandler);
    }

    RasterOpened open(const std::string& path) override {
        CPLErrorReset();
        auto* dataset = static_cast<GDALDataset*>(
            GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                       nullptr, nullptr, nullptr));
        if (!dataset) return {nullptr, lastGdalError(path, "read it as a raster")};
        if (dataset->GetRasterCount() == 0) dataset = variablesAsBands(dataset);
        if (!dataset) return {nullptr, lastGdalError(path, "read its variables as bands")};
        if (dataset->GetRasterCount() == 0) {
            GDALClose(dataset);
            return {nullptr, path + ": no raster band"};
        }
        return {std::make_unique<GdalReader>(dataset, path), {}};
    }

    RasterCreated create(const std::string& path, RasterFormat format,
                         const RasterLayout& layout) override {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName(format));
        if (!driver)
            return {nullptr, path + ": this GDAL has no " + driverName(format) + " driver"};
        // Only the file named: no side file of metadata that a rename would leave behind.
        CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
        CPLErrorReset();
        const int bands = static_cast<int>(layout.bands.size());
        GDALDataset* dataset = driver->Create(path.c_str(), layout.width, layout.height, bands,
                                              GDT_Float32, creationOptions(format).List());
        if (!dataset) return {nullptr, lastGdalError(path, "create it")};
        if (layout.georeference.hasTransform) {
            double transform[6];
            std::copy(layout.georeference.transform.begin(), layout.georeference.transform.end(),
                      transform);
            dataset->SetGeoTransform(transform);
        }
        if (!layout.georeference.projection.empty())
            dataset->SetProjection(layout.georeference.projection.c_str());
        for (const auto& [key, value] : layout.metadata)
            dataset->SetMetadataItem(key.c_str(), value.c_str());
        for (int b = 0; b < bands; ++b) {
            const RasterBand& entry = layout.bands[static_cast<std::size_t>(b)];
            GDALRasterBand* band = dataset->GetRasterBand(b + 1);
            band->SetDescription(entry.description.c_str());
            if (!entry.unit.empty()) band->SetUnitType(entry.unit.c_str());
            band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());
            if (!entry.wavelength.empty()) {
                band->SetMetadataItem("wavelength", entry.wavelength.c_str());
                band->SetMetadataItem("wavelength_units", entry.wavelengthUnit.c_str());
            }
            if (!entry.fwhm.empty()) band->SetMetadataItem("fwhm", entry.fwhm.c_str());
        }
        if (format == RasterFormat::Envi) describeEnviWavelengths(*dataset, layout.bands);
        return {std::make_unique<GdalWriter>(dataset, path, format, layout), {}};
    }
};

}  // namespace
}  // namespace foliara

extern "C" __attribute__((visibility("default"))) foliara::RasterDriver* foliaraRasterDriver() {
    // One driver for the process: GDAL's registry and cache are global.
    static foliara::GdalDriver driver;
    return &driver;
}

namespace {
[[maybe_unused]] constexpr foliara::RasterDriverFunction kEntry = &foliaraRasterDriver;
}  // namespace
