/*
 * Fits a cube of canopy reflectance pixel by pixel into a map. fitCanopyImage takes its settings
 * from the same function as the table fit, describes the map's bands, and hands fitCube a function
 * that fits one pixel and fills its row of floats. That function and canopyMapContent have to keep
 * one order of bands, since the row carries no names. With an angle raster each pixel is fitted
 * under its own sun and view; otherwise the geometry of the settings applies.
 */
#include "cli/canopy_image_fit.h"

#include "cli/canopy_fit.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "cli/commands.h"
#include "cli/raster_driver.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "data/table_provenance.h"
#include "inversion/canopy_fit.h"
#include "res/version.h"
#include "settings/canopy_settings_from.h"
#include "text/number_text.h"

namespace foliara::cli {
namespace {

std::string unknownUnit(const CanopyUnknown& x) {
    return std::string(x.canopy ? kCanopyParameterTable[x.index].unit : kParameterTable[x.index].unit);
}

// Returns a reference into r, so r must outlive its use.
const ParameterEstimate& estimateOf(const CanopyFitResult& r, const CanopyUnknown& x) {
    return x.canopy ? r.canopyEstimates[x.index] : r.leafEstimates[x.index];
}

// Lists the bands in the order the pixel function writes them: values, standard errors, the two
// contents each followed by its error, then rmse. Two free parameters give 2 + 2 + 4 + 1 = 9
// bands. The status is not among them, as the pixel function returns it instead of writing it into
// the row.
MapContent canopyMapContent(const std::vector<CanopyUnknown>& unknowns, const CanopyImageFitRequest& request,
                            const CanopyFitSettings& settings) {
    MapContent content;
    for (const CanopyUnknown& x : unknowns) content.bands.push_back(mapBand(std::string(unknownName(x)), unknownUnit(x)));
    for (const CanopyUnknown& x : unknowns)
        content.bands.push_back(mapBand(std::string(unknownName(x)) + "_se", unknownUnit(x)));
    for (const auto& [name, unit] : {std::pair{"canopyChlorophyllContent", "mg m-2"}, {"canopyWaterContent", "g m-2"}}) {
        content.bands.push_back(mapBand(name, unit));
        content.bands.push_back(mapBand(std::string(name) + "_se", unit));
    }
    content.bands.push_back(mapBand("rmse", "1"));
    content.metadata = tableProvenance(version::kDottedVersion, "foliara-cli fit --canopy --image", request.sources);
    for (auto& attribute : canopyFitAttributes(settings)) content.metadata.push_back(std::move(attribute));
    // The free parameters as one text, joined by commas without blanks, in the order of their
    // bands.
    std::string free;
    for (const CanopyUnknown& x : unknowns) free += (free.empty() ? "" : ",") + std::string(unknownName(x));
    content.metadata.emplace_back("fit_free", free);
    // The geometry the map was fitted under, or the one its starts were drawn at.
    for (const CanopyParameterInfo& row : kCanopyParameterTable)
        if (row.member == &CanopyParameters::solarZenith || row.member == &CanopyParameters::viewZenith ||
            row.member == &CanopyParameters::relativeAzimuth)
            content.metadata.emplace_back("fit_" + std::string(row.field), shortestText(settings.canopyValues.*row.member));
    // Only the file's name is kept, without its folders.
    if (!request.angles.empty())
        content.metadata.emplace_back("source_angles", std::filesystem::path(request.angles).filename().string());
    return content;
}

// The angle raster's bands of solarZenith, viewZenith and relativeAzimuth:
// those its descriptions name, or else its first three in that order.
std::array<std::size_t, 3> angleBands(const std::string& path) {
    RasterOpened opened = rasterDriver().open(path);
    // No reader means that the raster could not be opened; the driver's own error text is passed
    // on.
    if (!opened.reader) throw FileError{{opened.error}};
    const RasterInfo& info = opened.reader->info();
    constexpr std::array<std::string_view, 3> names{"solarZenith", "viewZenith", "relativeAzimuth"};
    std::array<std::size_t, 3> bands{};
    std::size_t named = 0;
    // Looks each angle up among the band descriptions, wherever it stands: a raster described as
    // viewZenith, solarZenith, relativeAzimuth gives {1, 0, 2}. Both sides go through
    // findCanopyParameter, so a description matches if it leads to the same parameter.
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t b = 0; b < info.bands.size(); ++b)
            if (findCanopyParameter(info.bands[b].description) == findCanopyParameter(names[k])) bands[k] = b, ++named;
    if (named == 3) return bands;
    // Falling back on the order is left to rasters that name none of the angles. If only some are
    // named, the order of the rest would be a guess, so the raster is refused. Bands after the
    // third are ignored in the fallback.
    if (named > 0 || info.bands.size() < 3)
        throw UsageError{"--angles " + path + ": give three bands, solarZenith, viewZenith and relativeAzimuth in "
                         "degrees (named so, or in that order); it has " + std::to_string(info.bands.size()) +
                         (named > 0 ? ", not all of them named" : "")};
    return {0, 1, 2};
}

// --angles takes the place of a fixed geometry, never of a free one.
void refuseFreeAngles(const CanopyFitSettings& settings) {
    // The flags in canopyFree follow the order of the parameter table, so one index serves both.
    // The angles are recognised by their member pointers rather than by their names.
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) {
        const auto member = kCanopyParameterTable[k].member;
        if (settings.canopyFree[k] && (member == &CanopyParameters::solarZenith ||
                                       member == &CanopyParameters::viewZenith ||
                                       member == &CanopyParameters::relativeAzimuth))
            throw UsageError{"--angles gives each pixel's " + std::string(kCanopyParameterTable[k].field) +
                             ": it cannot be free as well"};
    }
}

}  // namespace

void fitCanopyImage(const CanopyImageFitRequest& request, const CoefficientSpectra& coefficients,
                    const FitStart& start) {
    const CanopyFitSettings settings = canopyFitSettingsOf(request.options, start);
    const std::vector<CanopyUnknown> unknowns = canopyUnknowns(settings);
    std::array<std::size_t, 3> angleBand{};
    // Both checks come before the fitter is built, and the free angles are refused before the
    // raster is opened. Without --angles, angleBand keeps its zeros and is not read.
    if (!request.angles.empty()) {
        refuseFreeAngles(settings);
        angleBand = angleBands(request.angles);
    }
    worded(commandLineWords(), [&] {
        // One fitter serves all pixels. The pixel function holds it by reference, so it must live
        // until fitCube returns.
        CanopyFitter fitter(coefficients, settings, request.threads);
        fitCube(request, canopyMapContent(unknowns, request, settings),
                [&](const MeasuredSpectrum& spectrum, const float* angles, float* row) {
                    CanopyFitResult r;
                    if (angles) {
                        // The pixel's angles come in the raster's band order; angleBand puts them
                        // into the order sun, view, azimuth.
                        const SunAndView geometry{angles[angleBand[0]], angles[angleBand[1]], angles[angleBand[2]]};
                        // One missing angle is enough to leave the pixel without data. It returns
                        // before anything is written to the row.
                        if (std::isnan(geometry.solarZenith) || std::isnan(geometry.viewZenith) ||
                            std::isnan(geometry.relativeAzimuth))
                            return FitStatus::NoData;
                        // An angle the model refuses concerns this pixel alone, so the error is
                        // turned into a PixelRefusal that says the angles were the cause.
                        try {
                            r = fitter.fit(spectrum, geometry);
                        } catch (const CanopyModelError& e) {
                            throw PixelRefusal{"its angles: " + canopyRefusalText(e.refusal)};
                        }
                    } else {
                        r = fitter.fit(spectrum);
                    }
                    // Runs through the row in the band order of canopyMapContent. With two free
                    // parameters the values take 0 and 1, their errors 2 and 3, the contents 4 to
                    // 7, and rmse 8.
                    std::size_t c = 0;
                    for (const CanopyUnknown& x : unknowns) row[c++] = static_cast<float>(estimateOf(r, x).value);
                    for (const CanopyUnknown& x : unknowns)
                        row[c++] = static_cast<float>(estimateOf(r, x).standardError);
                    for (const ParameterEstimate& content : {r.canopyChlorophyll, r.canopyWater}) {
                        row[c++] = static_cast<float>(content.value);
                        row[c++] = static_cast<float>(content.standardError);
                    }
                    row[c] = static_cast<float>(r.rmse);
                    return r.status;
                });
    });
}

}  // namespace foliara::cli
