/*
 * Simulates an image from maps of leaf parameters, writing a reflectance cube and, on request, a
 * transmittance cube. parameterBands decides which map band feeds which parameter, and cubeLayout
 * describes the outputs from the maps' size and georeference. simulateImage then goes tile by
 * tile: it fills and checks the leaves on one thread, computes them in parallel and writes the
 * tile. The outputs are committed only after the last tile.
 */
#include "cli/image_batch.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "cli/band_option.h"
#include "cli/commands.h"
#include "cli/raster_driver.h"
#include "cli/raster_output.h"
#include "data/raster.h"
#include "model/batch_engine.h"
#include "model/leaf_parameters.h"
#include "text/quoted_input.h"

namespace foliara::cli {
namespace {

// Bounds the memory: a full tile has 65536 pixels, so at 100 bands each output buffer takes 25
// MiB. Tiles at the edges are cut: a width of 600 gives 256, 256 and 88.
constexpr int kTile = 256;

// The parameter (table index) each band of the maps holds, or none for a
// band of a fitted map that is no parameter. Throws UsageError for any other.
std::vector<std::optional<std::size_t>> parameterBands(const RasterInfo& info) {
    // Indexed like info.bands. Bands such as rmse_R are let through with no parameter, so a fitted
    // map can serve as input, but a file with only such bands is refused.
    std::vector<std::optional<std::size_t>> found;
    bool any = false;
    for (std::size_t b = 0; b < info.bands.size(); ++b) {
        const std::string name = bandVariableName(info.bands[b].description);
        std::optional<std::size_t> k;
        for (std::size_t p = 0; p < kParameterCount; ++p)
            if (kParameterTable[p].field == name) k = p;
        const bool fitted =
            name.ends_with("_se") || name == "surface_reflectance" || name == "rmse_R" || name == "rmse_T" ||
            name == "status";
        if (!k && !fitted) {
            std::string names;
            for (const ParameterInfo& p : kParameterTable)
                names += (names.empty() ? "" : ", ") + std::string(p.field);
            throw UsageError{
                info.path + ": band " + std::to_string(b + 1) + " is named \"" + name +
                "\", no parameter's name (a band of parameter maps is named by its description: " +
                names + ")"};
        }
        any = any || k.has_value();
        found.push_back(k);
    }
    if (!any) throw UsageError{info.path + " has no band named after a parameter"};
    return found;
}

RasterLayout cubeLayout(const RasterInfo& maps, const BandSet& set, const char* quantity) {
    RasterLayout layout;
    layout.title = std::string("FOLIARA simulated ") + quantity + " of " + maps.path;
    layout.width = maps.width;
    layout.height = maps.height;
    layout.georeference = maps.georeference;
    for (const Band& band : set.bands) {
        // Six significant digits: 1234.5678 is written as 1234.57. A width of zero or less is left
        // as empty text.
        char centre[32], width[32];
        std::snprintf(centre, sizeof centre, "%.6g", band.centerNm);
        std::snprintf(width, sizeof width, "%.6g", band.fwhmNm);
        layout.bands.push_back({std::string(quantity) + " " + centre + " nm", "1", centre,
                                band.fwhmNm > 0 ? width : "", "nm", false});
    }
    layout.metadata.emplace_back("wavelength_units", "nm");
    return layout;
}

}  // namespace

void simulateImage(const ImageBatchRequest& request, const CoefficientSpectra& coefficients) {
    const RasterFormat format = rasterFormatOf(request.output);
    const RasterFormat tFormat =
        request.transmittance.empty() ? format : rasterFormatOf(request.transmittance);
    RasterOpened opened = rasterDriver().open(request.maps);
    if (!opened.reader) throw FileError{{opened.error}};
    RasterReader& maps = *opened.reader;
    const RasterInfo& info = maps.info();
    const std::vector<std::optional<std::size_t>> parameters = parameterBands(info);
    const BandSet set =
        request.bands.empty() ? gridBandSet() : bandSetOption(request.bands, "batch");
    RasterOutput reflectance(request.output, format, cubeLayout(info, set, "reflectance"));
    std::optional<RasterOutput> transmittance;
    if (!request.transmittance.empty())
        transmittance.emplace(request.transmittance, tFormat,
                              cubeLayout(info, set, "transmittance"));

    const BatchEngine engine(coefficients);
    const std::size_t bands = set.size(), mapBands = info.bands.size();
    const int threads = request.threads > 0 ? request.threads : omp_get_num_procs();
    std::vector<float> values, r, t;
    std::vector<bool> valid;
    std::size_t simulated = 0;
    for (int y = 0; y < info.height; y += kTile)
        for (int x = 0; x < info.width; x += kTile) {
            const RasterWindow window{x, y, std::min(kTile, info.width - x),
                                      std::min(kTile, info.height - y)};
            if (std::string error = maps.read(window, values, valid); !error.empty())
                throw FileError{{error}};
            const std::size_t pixels = window.pixels();
            // Each leaf starts from the defaults, so a parameter without a band keeps its default
            // in every pixel.
            std::vector<LeafParameters> leaves(pixels, request.defaults);
            std::vector<bool> present(pixels, true);
            for (std::size_t p = 0; p < pixels; ++p) {
                present[p] = valid[p];
                for (std::size_t b = 0; b < mapBands && present[p]; ++b) {
                    // Skipped before its value is read, so a NaN in an error or status band does
                    // not drop the pixel.
                    if (!parameters[b]) continue;
                    const std::size_t k = *parameters[b];
                    const double given = values[p * mapBands + b];
                    if (std::isnan(given)) {
                        present[p] = false;
                        break;
                    }
                    const double value = modelValue(k, given, request.units);
                    // The range is tested on the converted value, while the message quotes the
                    // map's own. The check stays outside the parallel region, because an exception
                    // must not leave an OpenMP region.
                    if (request.checkRanges && !inRange(kParameterTable[k], value))
                        throw UsageError{
                            // Counted from 0 in the whole image: in a tile at x 512 that is 88
                            // wide, p = 90 is column 514 and the tile's second row.
                            info.path + ": pixel (" + std::to_string(x + p % window.width) + ", " +
                            std::to_string(y + p / window.width) + ") has " +
                            std::string(kParameterTable[k].field) + " " + generalText(given) +
                            ", outside its valid range (--no-range-check accepts it)"};
                    leaves[p].*kParameterTable[k].member = value;
                }
            }
            // Pixels skipped below keep this NaN in all their bands.
            r.assign(pixels * bands, std::numeric_limits<float>::quiet_NaN());
            t.assign(transmittance ? pixels * bands : 0, std::numeric_limits<float>::quiet_NaN());
            const auto count = static_cast<std::ptrdiff_t>(pixels);
#pragma omp parallel num_threads(threads)
            {
                // Declared inside the parallel region so that each thread has its own scratch.
                // Rows of r and t belong to one pixel each, so threads never write the same
                // element.
                std::vector<double> grid(kBatchValuesPerLeaf);
#pragma omp for schedule(dynamic, 64)
                for (std::ptrdiff_t q = 0; q < count; ++q) {
                    const auto p = static_cast<std::size_t>(q);
                    if (!present[p]) continue;
                    // grid holds blocks of kSampleCount values: the second is applied to
                    // reflectance and the third to transmittance. With 10 bands, pixel 3 fills
                    // elements 30 to 39 of r.
                    engine.computeOnThisThread({&leaves[p], 1}, grid.data());
                    set.apply(grid.data() + kSampleCount, r.data() + p * bands);
                    if (transmittance)
                        set.apply(grid.data() + 2 * kSampleCount, t.data() + p * bands);
                }
            }
            simulated += static_cast<std::size_t>(std::count(present.begin(), present.end(), true));
            reflectance.write(window, r);
            if (transmittance) transmittance->write(window, t);
        }
    // The transmittance first: the reflectance, the one asked for, is
    // replaced only once both are whole.
    if (transmittance) transmittance->commit();
    reflectance.commit();
    // Both sides are widened before multiplying, as 50000 by 50000 pixels would overflow a 32-bit
    // int.
    if (!request.quiet)
        std::fprintf(stderr, "Simulated %zu of %zu pixels into %s\n", simulated,
                     static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height),
                     terminalText(request.output).c_str());
}

}  // namespace foliara::cli
