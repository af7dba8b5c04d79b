/*
 * Supplies the default choices and bounds of a canopy fit, decides which parameters it estimates,
 * and refuses settings it cannot work with. Ranges, domains and free flags are read from the
 * canopy parameter table, so a change there carries through to defaults and checks alike. The list
 * of unknowns joins the free leaf parameters to the free canopy ones the chosen leaf angle family
 * uses. Validation builds that same list first, then throws at the first rule broken; CanopyFitter
 * runs it before deriving its unknowns and bounds.
 */
#include "inversion/canopy_fit_settings.h"

#include <cmath>

namespace foliara {
namespace {

CanopyFitSettingsError canopyRefusalOf(FitRule rule, std::size_t k, double value, ParameterBounds bounds) {
    CanopyFitSettingsError error{rule};
    error.parameter = {true, k};
    error.value = value;
    error.bounds = bounds;
    return error;
}

}  // namespace

CanopyBounds canopyValidRanges() {
    CanopyBounds bounds;
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k)
        bounds[k] = {kCanopyParameterTable[k].minimum, kCanopyParameterTable[k].maximum};
    return bounds;
}

// Wider limits than a default needs to respect: validation refuses bounds that leave this domain,
// not ones that leave the valid range.
CanopyBounds canopyPhysicalDomains() {
    CanopyBounds bounds;
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k)
        bounds[k] = {kCanopyParameterTable[k].domainMinimum, kCanopyParameterTable[k].domainMaximum};
    return bounds;
}

FitSettings CanopyFitSettings::defaultLeafSettings() {
    FitSettings leaf;
    leaf.setFreeOnly({3, 4, 5});  // chlorophyll, water, lignin and cellulose (the dry matter)
    // The indices above are bare positions in the leaf table, so reordering it must stop the build
    // rather than free other parameters.
    static_assert(&LeafParameters::chlorophyllContent == kParameterTable[3].member &&
                  &LeafParameters::waterContent == kParameterTable[4].member &&
                  &LeafParameters::ligninCelluloseContent == kParameterTable[5].member);
    leaf.use = FitQuantities::Reflectance;
    leaf.surface = {false, 0};
    return leaf;
}

std::array<bool, kCanopyParameterCount> CanopyFitSettings::defaultCanopyFree() {
    std::array<bool, kCanopyParameterCount> free{};
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) free[k] = kCanopyParameterTable[k].freeByDefault;
    return free;
}

// Leaf unknowns come first, then canopy ones, each in table order; the fit's coordinates and
// covariance rows follow this order.
std::vector<CanopyUnknown> canopyUnknowns(const CanopyFitSettings& settings) {
    std::vector<CanopyUnknown> unknowns;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.leaf.free[k]) unknowns.push_back({false, k});
    const bool ellipsoid = settings.model.leafAngles == LeafAngleFamily::ellipsoidal;
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) {
        if (!settings.canopyFree[k]) continue;
        auto member = kCanopyParameterTable[k].member;
        bool angleTerm = member == &CanopyParameters::leafAngleA || member == &CanopyParameters::leafAngleB;
        // A free flag the angle family has no use for is passed over silently: with an ellipsoidal
        // family, freeing only leafAngleA yields an empty list, which validation refuses as
        // NothingFree.
        if (member == &CanopyParameters::averageLeafAngle && !ellipsoid) continue;
        if (angleTerm && ellipsoid) continue;
        unknowns.push_back({true, k});
    }
    return unknowns;
}

void validateCanopySettings(const CanopyFitSettings& settings) {
    if (canopyUnknowns(settings).empty()) throw FitSettingsError{FitRule::NothingFree};
    bool allAbsorptionFree = true;
    for (std::size_t k : kAbsorptionTerms) allAbsorptionFree = allAbsorptionFree && settings.leaf.free[k];
    // Holding parameter 0 or any single absorption term is enough to pass.
    if (settings.leaf.free[0] && allAbsorptionFree) {
        FitSettingsError error{FitRule::ConfoundedCellDiameter};
        error.parameter = 0;
        throw error;
    }
    validateBoundsAndWindows(settings.leaf);
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) {
        const ParameterBounds& bounds = settings.canopyBounds[k];
        const ParameterBounds domain{kCanopyParameterTable[k].domainMinimum, kCanopyParameterTable[k].domainMaximum};
        // Written as a negation so that a NaN bound is refused too; equal bounds pass.
        if (!(bounds.lower <= bounds.upper)) throw canopyRefusalOf(FitRule::BoundsReversed, k, 0, bounds);
        if (!domain.contains(bounds.lower) || !domain.contains(bounds.upper))
            throw canopyRefusalOf(FitRule::BoundsOutsideDomain, k, 0, bounds);
        double value = settings.canopyValues.*kCanopyParameterTable[k].member;
        // A free parameter's value is exempt because it only serves as a start, which the fit
        // clamps into the bounds.
        if (!settings.canopyFree[k] && (!std::isfinite(value) || !bounds.contains(value)))
            throw canopyRefusalOf(FitRule::FixedOutsideBounds, k, value, bounds);
    }
    // The fixed values as the model takes them (the free ones lie inside
    // their bounds, which the domain holds, but for a zenith of 90).
    if (auto refusal = canopyRefusal(settings.canopyValues, settings.model)) throw CanopyModelError{*refusal};
}

}  // namespace foliara
