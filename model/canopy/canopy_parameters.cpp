/*
 * Finds canopy parameters by field name and tests a whole set against the table's physical domain,
 * reporting the first rule broken.
 */
#include "model/canopy/canopy_parameters.h"

#include <cmath>

namespace foliara {

const CanopyParameterInfo* findCanopyParameter(std::string_view field) {
    return findRow(kCanopyParameterTable, field);
}

std::string canopyFieldList() { return fieldListOf(kCanopyParameterTable); }

namespace {

bool isZenith(const CanopyParameterInfo& info) {
    return info.member == &CanopyParameters::solarZenith || info.member == &CanopyParameters::viewZenith;
}

bool isLeafAngleTerm(const CanopyParameterInfo& info) {
    return info.member == &CanopyParameters::leafAngleA || info.member == &CanopyParameters::leafAngleB;
}

}  // namespace

std::optional<CanopyRefusal> canopyRefusal(const CanopyParameters& parameters, const CanopySettings& settings) {
    bool twoParameter = settings.leafAngles == LeafAngleFamily::twoParameter;
    for (const CanopyParameterInfo& info : kCanopyParameterTable) {
        // The unused family's angles go unchecked: even a NaN there is no refusal.
        if (isLeafAngleTerm(info) && !twoParameter) continue;
        if (info.member == &CanopyParameters::averageLeafAngle && twoParameter) continue;
        double value = parameters.*info.member;
        // NaN compares false with both bounds, so it would pass if this test did not come first.
        if (!std::isfinite(value)) return CanopyRefusal{CanopyRule::notFinite, &info, value};
        if (value < info.domainMinimum) return CanopyRefusal{CanopyRule::belowDomain, &info, value};
        // Comes before the upper bound, which is also 90 but lets exactly 90 through; 95 is
        // therefore reported as zenithAtHorizon, not aboveDomain.
        if (isZenith(info) && value >= 90) return CanopyRefusal{CanopyRule::zenithAtHorizon, &info, value};
        if (value > info.domainMaximum) return CanopyRefusal{CanopyRule::aboveDomain, &info, value};
    }
    double sum = std::abs(parameters.leafAngleA) + std::abs(parameters.leafAngleB);
    // Two terms in range can still break the rule together: 0.7 and -0.5 sum to 1.2, reported on
    // leafAngleB's row.
    if (twoParameter && sum > 1)
        return CanopyRefusal{CanopyRule::leafAngleSumAboveOne, findCanopyParameter("leafAngleB"), sum};
    return std::nullopt;
}

}  // namespace foliara
