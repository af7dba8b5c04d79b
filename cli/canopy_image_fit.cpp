#include "cli/canopy_image_fit.h"

#include "cli/canopy_fit.h"
#include "cli/fit_options.h"
#include "cli/option_words.h"
#include "data/table_provenance.h"
#include "inversion/canopy_fit.h"
#include "res/version.h"

namespace foliara::cli {
namespace {

std::string unknownUnit(const CanopyUnknown& x) {
    return std::string(x.canopy ? kCanopyParameterTable[x.index].unit : kParameterTable[x.index].unit);
}

const ParameterEstimate& estimateOf(const CanopyFitResult& r, const CanopyUnknown& x) {
    return x.canopy ? r.canopyEstimates[x.index] : r.leafEstimates[x.index];
}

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
    return content;
}

}  // namespace

void fitCanopyImage(const CanopyImageFitRequest& request, const CoefficientSpectra& coefficients,
                    const FitStart& start) {
    const CanopyFitSettings settings = canopyFitSettingsOf(request.options, start);
    const std::vector<CanopyUnknown> unknowns = canopyUnknowns(settings);
    worded(commandLineWords(), [&] {
        CanopyFitter fitter(coefficients, settings, request.threads);
        fitCube(request, canopyMapContent(unknowns, request, settings),
                [&](const MeasuredSpectrum& spectrum, float* row) {
                    const CanopyFitResult r = fitter.fit(spectrum);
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
