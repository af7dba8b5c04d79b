/*
 * Reads each parameter's limits from kParameterTable and checks settings against them, throwing
 * FitSettingsError at the first rule broken. validateSettings looks at which parameters are free,
 * then leaves the rest to validateBoundsAndWindows, which can also be called alone.
 */
#include "inversion/fit_settings.h"

#include <cmath>

namespace foliara {
namespace {

// Only builds the error; the caller throws it. `value` is 0 where the rule concerns the bounds
// alone.
FitSettingsError parameterRefusal(FitRule rule, std::size_t k, double value, ParameterBounds bounds) {
    FitSettingsError error{rule};
    error.parameter = k;
    error.value = value;
    error.bounds = bounds;
    return error;
}

}  // namespace

ParameterBounds validRange(std::size_t k) { return {kParameterTable[k].minimum, kParameterTable[k].maximum}; }

ParameterBounds physicalDomain(std::size_t k) {
    return {kParameterTable[k].domainMinimum, kParameterTable[k].domainMaximum};
}

FitBounds validRanges() {
    FitBounds bounds;
    for (std::size_t k = 0; k < kParameterCount; ++k) bounds[k] = validRange(k);
    return bounds;
}

FitBounds physicalDomains() {
    FitBounds bounds;
    for (std::size_t k = 0; k < kParameterCount; ++k) bounds[k] = physicalDomain(k);
    return bounds;
}

bool boundsAreValidRanges(const FitBounds& bounds) { return bounds == validRanges(); }

std::size_t FitSettings::freeCount() const {
    std::size_t count = 0;
    for (bool f : free) count += f ? 1 : 0;
    return count;
}

void validateBoundsAndWindows(const FitSettings& settings) {
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterBounds& bounds = settings.bounds[k];
        const ParameterBounds domain = physicalDomain(k);
        // Negating <= also refuses a NaN end, which lower > upper would let through. Equal ends
        // pass.
        if (!(bounds.lower <= bounds.upper))
            throw parameterRefusal(FitRule::BoundsReversed, k, 0, bounds);
        // An infinite upper bound passes only where the domain's own is infinite.
        if (!domain.contains(bounds.lower) || !domain.contains(bounds.upper))
            throw parameterRefusal(FitRule::BoundsOutsideDomain, k, 0, bounds);
        double value = settings.values.*kParameterTable[k].member;
        // A free parameter's value is not checked. Under an upper bound of +infinity, contains
        // alone would accept an infinite value, hence isfinite.
        if (!settings.free[k] && (!std::isfinite(value) || !bounds.contains(value)))
            throw parameterRefusal(FitRule::FixedOutsideBounds, k, value, bounds);
    }
    // A window with equal ends passes; one with a NaN end is refused.
    for (const WavelengthWindow& window : settings.exclude)
        if (!(window.first <= window.last)) {
            FitSettingsError error{FitRule::WindowReversed};
            error.window = window;
            throw error;
        }
}

void validateSettings(const FitSettings& settings) {
    if (settings.freeCount() == 0) throw FitSettingsError{FitRule::NothingFree};
    bool allAbsorptionFree = true;
    // One fixed term is enough to let cellDiameter be free.
    for (std::size_t k : kAbsorptionTerms) allAbsorptionFree = allAbsorptionFree && settings.free[k];
    // The cell's absorption is D times the sum of the six terms: doubling D
    // and halving them gives the same spectrum.
    if (settings.free[0] && allAbsorptionFree) {
        FitSettingsError error{FitRule::ConfoundedCellDiameter};
        // Index 0 stands for cellDiameter here and in the test above, so both depend on the
        // table's order.
        error.parameter = 0;
        throw error;
    }
    // Comes last, so settings that also break a rule above are refused for that one.
    validateBoundsAndWindows(settings);
}

}  // namespace foliara
