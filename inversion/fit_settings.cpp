#include "inversion/fit_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace foliara {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The model's formulas need a > 0 (cellTransmission divides by a*a), so a
// positive cell diameter, an air-space determinant in (0, 1] (a share of the
// cell's surface) and at least one layer (a stack of N - 1 unit layers).
// The smallest positive values are kept finite so that a step can land on
// them. Contents and absorptions only need to be non-negative.
constexpr ParameterBounds kPhysicalDomain[kParameterCount] = {
    {1e-6, kInfinity},  // cellDiameter
    {1e-9, 1},          // airSpaceDeterminant
    {1, kInfinity},     // leafThickness
    {0, kInfinity},     // chlorophyllContent
    {0, kInfinity},     // waterContent
    {0, kInfinity},     // ligninCelluloseContent
    {0, kInfinity},     // nitrogenContent
    {0, kInfinity},     // albinoAbsorption
    {0, kInfinity},     // baselineAbsorption
};

// The terms that cellDiameter multiplies in a = D * (...).
constexpr std::size_t kAbsorptionTerms[] = {3, 4, 5, 6, 7, 8};

// A decimal number with an optional sign, all of the text.
bool parseNumber(std::string_view text, double& value) {
    if (text.starts_with('+')) text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::size_t indexOf(std::string_view name, std::string_view context) {
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (kParameterTable[k].field == name) return k;
    throw FitSettingsError{std::string(context) + ": unknown parameter \"" + std::string(name) +
                           "\" (one of " + fieldList() + ")"};
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto end = text.find(separator, start);
        parts.push_back(trimmed(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

ParameterBounds parameterBounds(std::size_t k, bool checkRanges) {
    if (checkRanges) return {kParameterTable[k].minimum, kParameterTable[k].maximum};
    return kPhysicalDomain[k];
}

void validateSettings(const FitSettings& settings) {
    std::size_t freeCount = 0;
    for (bool f : settings.free) freeCount += f ? 1 : 0;
    if (freeCount == 0) throw FitSettingsError{"no parameter is free: there is nothing to fit"};
    bool allAbsorptionFree = true;
    for (std::size_t k : kAbsorptionTerms) allAbsorptionFree = allAbsorptionFree && settings.free[k];
    if (settings.free[0] && allAbsorptionFree)
        throw FitSettingsError{
            "cellDiameter cannot be free together with all six absorption terms "
            "(chlorophyllContent, waterContent, ligninCelluloseContent, nitrogenContent, "
            "albinoAbsorption, baselineAbsorption): it multiplies all of them (a = D * (...)), "
            "so doubling it and halving them gives the same spectrum; fix one of them"};
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        if (settings.free[k]) continue;
        const ParameterInfo& info = kParameterTable[k];
        double value = settings.values.*info.member;
        ParameterBounds bounds = parameterBounds(k, settings.checkRanges);
        if (!(value >= bounds.lower && value <= bounds.upper))
            throw FitSettingsError{settings.checkRanges
                                       ? rangeMessage(info, value) + " (--no-range-check accepts it)"
                                       : std::string(info.field) + " = " + generalText(value) +
                                             " is outside the model's domain"};
    }
    for (const WavelengthWindow& window : settings.exclude)
        if (!(window.first <= window.last))
            throw FitSettingsError{"excluded window " + generalText(window.first) + ":" +
                                   generalText(window.last) + ": its first end lies after its last"};
}

void applyFreeList(std::string_view names, FitSettings& settings) {
    settings.free.fill(false);
    for (std::string_view name : split(names, ',')) {
        if (name.empty()) continue;
        settings.free[indexOf(name, "--free " + std::string(names))] = true;
    }
}

void applyFixedValue(std::string_view setting, FitSettings& settings) {
    auto equals = setting.find('=');
    std::string context = "--fix " + std::string(setting);
    if (equals == std::string_view::npos) throw FitSettingsError{context + ": expected NAME=VALUE"};
    std::size_t k = indexOf(trimmed(setting.substr(0, equals)), context);
    std::string_view text = trimmed(setting.substr(equals + 1));
    double value;
    if (!parseNumber(text, value) || !std::isfinite(value))
        throw FitSettingsError{context + ": \"" + std::string(text) + "\" is not a number"};
    settings.free[k] = false;
    settings.values.*kParameterTable[k].member = value;
}

std::vector<WavelengthWindow> parseWindows(std::string_view text) {
    std::vector<WavelengthWindow> windows;
    for (std::string_view part : split(text, ',')) {
        if (part.empty()) continue;
        std::vector<std::string_view> ends = split(part, ':');
        WavelengthWindow window{};
        if (ends.size() != 2 || !parseNumber(ends[0], window.first) ||
            !parseNumber(ends[1], window.last) || !std::isfinite(window.first) ||
            !std::isfinite(window.last))
            throw FitSettingsError{"--exclude " + std::string(text) + ": \"" + std::string(part) +
                                   "\" is not a window FIRST:LAST in nm"};
        if (window.first > window.last)
            throw FitSettingsError{"--exclude " + std::string(text) + ": \"" + std::string(part) +
                                   "\" ends before it starts"};
        windows.push_back(window);
    }
    return windows;
}

FitQuantities parseQuantities(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "R") return FitQuantities::Reflectance;
    if (upper == "T") return FitQuantities::Transmittance;
    if (upper == "RT" || upper == "TR") return FitQuantities::Both;
    throw FitSettingsError{"--use " + std::string(text) + ": R, T or RT"};
}

}  // namespace foliara
