/*
 * Turns the fit's settings into a list of map bands, then gives fitCube that list and a function
 * that fits one spectrum and writes its results as a row of floats. The choice of bands is made
 * once in fitImage and read twice: by mapContent for names and units, by the lambda for the
 * values. Both must walk it in the same order, as a row's values carry no names. The status is
 * returned by the lambda, not written into the row.
 */
#include "cli/image_fit.h"

#include "cli/commands.h"
#include "inversion/spectrum_fit.h"
#include "report/fits_table.h"
#include "res/version.h"

namespace foliara::cli {
namespace {

struct MapBands {
    std::vector<std::size_t> free;  // table indices
    bool surface = false;           // the surface reflectance and its standard error
    bool rmseR = false, rmseT = false;
};

MapContent mapContent(const MapBands& bands, const ImageFitRequest& request,
                      const FitSettings& settings) {
    MapContent content;
    // All the estimates come first, then all the standard errors: free parameters a and b give a,
    // b, a_se, b_se.
    for (std::size_t k : bands.free)
        content.bands.push_back(
            mapBand(std::string(kParameterTable[k].field), unitText(k, request.units)));
    for (std::size_t k : bands.free)
        content.bands.push_back(mapBand(std::string(kParameterTable[k].field) + "_se",
                                        unitText(k, request.units)));
    if (bands.surface) {
        content.bands.push_back(mapBand("surface_reflectance", "1"));
        content.bands.push_back(mapBand("surface_reflectance_se", "1"));
    }
    if (bands.rmseR) content.bands.push_back(mapBand("rmse_R", "1"));
    if (bands.rmseT) content.bands.push_back(mapBand("rmse_T", "1"));
    content.metadata =
        fitsMetadata(version::kDottedVersion, "foliara-cli fit --image", request.spectra, settings)
            .attributes;
    return content;
}

}  // namespace

void fitImage(const ImageFitRequest& request, const FitSettings& settings,
              const CoefficientSpectra& coefficients) {
    MapBands mapBands;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) mapBands.free.push_back(k);
    mapBands.rmseR = settings.use != FitQuantities::Transmittance;
    // Estimated wherever R is fitted, as in every other fit.
    mapBands.surface = settings.surface.free && mapBands.rmseR;
    mapBands.rmseT = !request.transmittance.empty() && settings.use != FitQuantities::Reflectance;
    // Only an explicit request for the transmittance is refused without its cube; with other
    // settings rmseT is simply false. Thrown before the fitter is made.
    if (request.transmittance.empty() &&
        (settings.use == FitQuantities::Transmittance || settings.use == FitQuantities::Both))
        throw UsageError{"--use " + std::string(settings.use == FitQuantities::Both ? "RT" : "T") +
                         " needs the transmittance: give --transmittance CUBE2"};

    SpectrumFitter fitter(coefficients, settings, request.threads);
    fitCube(request, mapContent(mapBands, request, settings),
            [&](const MeasuredSpectrum& spectrum, const float*, float* row) {
                const FitResult result = fitter.fit(spectrum);
                // c steps through the row in mapContent's order, so a band added there needs its
                // value at the same place here. With two free parameters, the surface and both
                // rmse bands, the estimates take 0 and 1, the errors 2 and 3, the surface 4 and 5,
                // the rmse 6 and 7.
                std::size_t c = 0;
                for (std::size_t k : mapBands.free)
                    row[c++] = static_cast<float>(
                        givenValue(k, result.estimates[k].value, request.units));
                for (std::size_t k : mapBands.free)
                    row[c++] = static_cast<float>(
                        givenValue(k, result.estimates[k].standardError, request.units));
                if (mapBands.surface) {
                    row[c++] = static_cast<float>(result.surfaceReflectance.value);
                    row[c++] = static_cast<float>(result.surfaceReflectance.standardError);
                }
                if (mapBands.rmseR) row[c++] = static_cast<float>(result.rmseReflectance);
                if (mapBands.rmseT) row[c++] = static_cast<float>(result.rmseTransmittance);
                return result.status;
            });
}

}  // namespace foliara::cli
