/*
 * Turns a fit's settings and results into the text that tables and readers are shown.
 * fitConfiguration describes the settings as name and value pairs, in a fixed order; the shown
 * functions round single numbers for display, so their text is not meant to be read back as the
 * exact value.
 */
#include "inversion/fit_columns.h"

#include <charconv>

namespace foliara {
namespace {

std::string_view useText(FitQuantities use) {
    switch (use) {
        case FitQuantities::Reflectance: return "R";
        case FitQuantities::Transmittance: return "T";
        case FitQuantities::Both: return "RT";
        // Leaves the switch for the return below, which also gives a value outside the enumeration
        // a text.
        case FitQuantities::Available: break;
    }
    return "available";
}

// "valid ranges", "physical domain", or each parameter's bounds where they
// are neither.
std::string boundsText(const FitBounds& bounds) {
    // Bounds equal to a known set are named; otherwise every parameter is listed, free or not, as
    // field=lower:upper.
    if (boundsAreValidRanges(bounds)) return "valid ranges";
    if (bounds == physicalDomains()) return "physical domain";
    std::string text;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        text += (k ? "," : "") + std::string(kParameterTable[k].field) + "=" + shortestText(bounds[k].lower) +
                ":" + shortestText(bounds[k].upper);
    return text;
}

// Trailing zeros are dropped and large values take an exponent: with five digits 41.23456 gives
// 41.235 and 123456 gives 1.2346e+05.
std::string significantText(double value, int digits) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return ec == std::errc() ? std::string(buffer, end) : shortestText(value);
}

}  // namespace

std::string shownValue(double value) { return significantText(value, 5); }

std::string shownStandardError(double error) { return significantText(error, 2); }

std::string shownRmse(double rmse) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rmse, std::chars_format::fixed, 5);
    // Fixed notation writes out every digit before the point, so a huge value such as 1e30 does
    // not fit the 32 characters and falls back to the shortest text.
    return ec == std::errc() ? std::string(buffer, end) : shortestText(rmse);
}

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
    // An empty exclusion list is written as "none", so that the entry is never blank.
    return {{"fit_free", free},
            {"fit_use", std::string(useText(settings.use))},
            {"fit_exclude", exclude.empty() ? "none" : exclude},
            {"fit_bounds", boundsText(settings.bounds)},
            {"fit_surface_reflectance", settings.surface.free ? "free" : shortestText(settings.surface.value)},
            {"fit_prior", settings.prior.present ? "set, weight " + shortestText(settings.prior.weight) : "none"}};
}

}  // namespace foliara
