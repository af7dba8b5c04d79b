#pragma once
// What a fit estimates and from which samples: the free parameters and the
// values of the fixed ones, R, T or both, excluded wavelength windows, and
// the bounds within which each free parameter is sought. The settings are
// typed values; reading them from a command line, Python keywords or a
// dialog is each front end's business.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "model/cell_optics.h"
#include "model/error.h"
#include "model/leaf_parameters.h"
#include "model/model_error.h"
#include "model/structure_prior.h"
#include "model/wavelength_window.h"

namespace foliara {

enum class FitQuantities {
    Available,      // R and T where the spectrum has them
    Reflectance,    // R only
    Transmittance,  // T only
    Both,           // R and T; a spectrum without both is refused
};

struct ParameterBounds {
    double lower;
    double upper;  // may be +infinity

    bool operator==(const ParameterBounds&) const = default;
    // Both ends are in (NaN never is).
    bool contains(double value) const { return value >= lower && value <= upper; }
};

using FitBounds = std::array<ParameterBounds, kParameterCount>;

// The valid range of parameter k (table order).
ParameterBounds validRange(std::size_t k);

// The model's physical domain of parameter k: positive cell diameter and
// air-space determinant up to 1, at least one layer, non-negative contents
// and absorptions, no upper bound beyond that. For leaves outside the usual
// ranges.
ParameterBounds physicalDomain(std::size_t k);

FitBounds validRanges();
FitBounds physicalDomains();

// The parameters a fit estimates unless told otherwise (table order).
constexpr std::array<bool, kParameterCount> defaultFree() {
    std::array<bool, kParameterCount> free{};
    for (std::size_t k = 0; k < kParameterCount; ++k) free[k] = kParameterTable[k].freeByDefault;
    return free;
}

// The measurement model's surface reflectance: light that the leaf's
// surface reflects before any enters it, which the model's layers do not
// hold. One value at every wavelength, added to the model's R (never to T);
// the model itself, and every simulation, stay without it.
struct SurfaceReflectance {
    bool free = true;  // estimated wherever R is fitted
    double value = 0;  // where it is not free

    bool operator==(const SurfaceReflectance&) const = default;
};

struct FitSettings {
    // In table order: the table's freeByDefault.
    std::array<bool, kParameterCount> free = defaultFree();
    // The fixed parameters keep these values; the free ones start from the
    // start table and ignore them.
    LeafParameters values;
    FitQuantities use = FitQuantities::Available;
    std::vector<WavelengthWindow> exclude;
    // Where each free parameter is sought, and where a fixed value must lie.
    FitBounds bounds = validRanges();
    // The model's own error, where the coefficient set carries one: each
    // sample is weighted by 1 / (measurement variance + model variance),
    // and the covariance counts the samples its correlation leaves
    // independent. Without it the standard errors assume a perfect model.
    ModelErrorSpectrum modelError;
    SurfaceReflectance surface;
    // Where present, a prior on the structure terms: its rows join the
    // residuals, so the estimate is the posterior's mode and the standard
    // errors, from the same Jacobian, the posterior's. Its rows are in the
    // units of the weighted residuals (standard deviations where the samples
    // are weighted by their errors). A structure term that is fixed keeps
    // its row, which then moves the others' as their conditional prior does.
    StructurePrior prior;
    // The weak limits on the contents (ContentLimitRows) join the residuals:
    // they travel with a coefficient set's prior.
    bool contentLimits = false;

    // Parameter k (table order) is estimated.
    void setFree(std::size_t k) { free[k] = true; }
    // Parameter k keeps `value`.
    void setFixed(std::size_t k, double value) {
        free[k] = false;
        values.*kParameterTable[k].member = value;
    }
    // Exactly the parameters of `indices` are estimated; the rest keep their values.
    void setFreeOnly(const std::vector<std::size_t>& indices) {
        free.fill(false);
        for (std::size_t k : indices) free[k] = true;
    }
    // Parameter k is sought within `b` (a fixed value must lie within it).
    void setBounds(std::size_t k, ParameterBounds b) { bounds[k] = b; }
    std::size_t freeCount() const;

    bool operator==(const FitSettings&) const = default;
};

// Why the engine refuses settings, or a spectrum that settings cannot fit.
enum class FitRule {
    NothingFree,             // no parameter is free
    ConfoundedCellDiameter,  // cellDiameter free with all six absorption terms
    FixedOutsideBounds,      // `parameter`'s fixed `value` lies outside `bounds`
    BoundsReversed,          // `parameter`'s `bounds` have lower > upper
    BoundsOutsideDomain,     // `parameter`'s `bounds` leave its physical domain
    WindowReversed,          // `window` ends before it starts
    QuantityMissing,         // `source` has no values of `quantity`
    TooFewSamples,           // `source` keeps `samples` samples, `needed` are required
};

enum class FitQuantity { Reflectance, Transmittance };

inline constexpr std::size_t kNoParameter = kParameterCount;

// A refusal as data: the rule and what it concerns. Each front end words it
// in its own terms (options, keywords, dialog labels); what() says only that
// a fit was refused.
struct FitSettingsError : Error {
    explicit FitSettingsError(FitRule r) : Error(ErrorKind::Refused, "the fit's settings were refused"), rule(r) {}

    FitRule rule;
    std::size_t parameter = kNoParameter;  // table index, where the rule concerns one
    double value = 0;
    ParameterBounds bounds{0, 0};
    WavelengthWindow window{0, 0};
    FitQuantity quantity = FitQuantity::Reflectance;
    std::string source;  // the spectrum's name, for the rules about a spectrum
    std::size_t samples = 0;
    std::size_t needed = 0;
    bool surface = false;  // the surface reflectance is among the unknowns `needed` counts
};

// The absorption terms that cellDiameter multiplies (table indices): every
// parameter but the diameter itself and those that act besides absorption.
inline constexpr auto kAbsorptionTerms = [] {
    constexpr auto isTerm = [](const ParameterInfo& info) {
        return info.member != &LeafParameters::cellDiameter && !actsBesidesAbsorption(info.member);
    };
    constexpr std::size_t count = [&] {
        std::size_t n = 0;
        for (const ParameterInfo& info : kParameterTable) n += isTerm(info) ? 1 : 0;
        return n;
    }();
    std::array<std::size_t, count> terms{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (isTerm(kParameterTable[k])) terms[n++] = k;
    return terms;
}();
// The cell's absorption adds up the absorbers' terms and the baseline.
static_assert(kAbsorptionTerms.size() == kAbsorbers.size() + 1);

// True when `bounds` are the valid ranges of every parameter.
bool boundsAreValidRanges(const FitBounds& bounds);

// The bounds and windows of validateSettings alone: bounds reversed or
// outside the physical domain, a fixed value outside its bounds, a window
// whose ends are reversed. Throws FitSettingsError.
void validateBoundsAndWindows(const FitSettings& settings);

// Refuses settings that cannot give an answer: no free parameter, a fixed
// value outside its bounds, bounds reversed or outside the physical domain,
// cellDiameter free with all six absorption terms, a window whose ends are
// reversed. Throws FitSettingsError.
void validateSettings(const FitSettings& settings);

}  // namespace foliara
