#include "inversion/fit_columns.h"

namespace foliara {
namespace {

std::string_view useText(FitQuantities use) {
    switch (use) {
        case FitQuantities::Reflectance: return "R";
        case FitQuantities::Transmittance: return "T";
        case FitQuantities::Both: return "RT";
        case FitQuantities::Available: break;
    }
    return "available";
}

// "valid ranges", "physical domain", or each parameter's bounds where they
// are neither.
std::string boundsText(const FitBounds& bounds) {
    if (boundsAreValidRanges(bounds)) return "valid ranges";
    if (bounds == physicalDomains()) return "physical domain";
    std::string text;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        text += (k ? "," : "") + std::string(kParameterTable[k].field) + "=" + shortestText(bounds[k].lower) +
                ":" + shortestText(bounds[k].upper);
    return text;
}

}  // namespace

std::string standardErrorLongName(const ParameterInfo& info) {
    return "standard error of the " + std::string(info.longName);
}

std::vector<std::pair<std::string, std::string>> fitConfiguration(const FitSettings& settings) {
    std::string free;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) free += (free.empty() ? "" : ",") + std::string(kParameterTable[k].field);
    std::string exclude;
    for (const WavelengthWindow& window : settings.exclude)
        exclude += (exclude.empty() ? "" : ",") + shortestText(window.first) + ":" +
                   shortestText(window.last);
    return {{"fit_free", free},
            {"fit_use", std::string(useText(settings.use))},
            {"fit_exclude", exclude.empty() ? "none" : exclude},
            {"fit_bounds", boundsText(settings.bounds)}};
}

}  // namespace foliara
