#pragma once
// Weak limits on a leaf's contents, which travel with a set's structure prior:
// without them a few leaves whose spectrum the model misses run away to
// contents no leaf holds (water at three times the measured), the structure
// trading with them. Each limited content that is free gets a row that is 0
// up to a broad upper limit, well above the leaves measured, and beyond it
// (x - limit) / (a tenth of the limit), in the units of the weighted
// residuals: a content a tenth above its limit costs as much as a structure
// term one prior standard deviation off its mean. A leaf inside the limits
// is fitted as without them; the lower end is the physical domain's bound.

#include <array>
#include <cstddef>
#include <vector>

#include "inversion/free_parameters.h"

namespace foliara {

struct ContentLimit {
    double LeafParameters::*member;
    double upper;  // in the parameter's unit
};

// Above the highest of the measured leaves the calibration and its
// validation saw (chlorophyll 1067 mg/m², water 357 g/m², dry matter 331
// g/m², nitrogen 2.8 g/m²), with room for conifer needles and succulents.
inline constexpr std::array kContentLimits = {
    ContentLimit{&LeafParameters::chlorophyllContent, 1200},
    ContentLimit{&LeafParameters::waterContent, 800},
    ContentLimit{&LeafParameters::ligninCelluloseContent, 400},
    ContentLimit{&LeafParameters::nitrogenContent, 5},
};

// The part of a limit that costs one standard deviation.
inline constexpr double kContentLimitWidth = 0.1;

class ContentLimitRows {
public:
    // No rows unless `present`; `scale` multiplies them (see LeafResiduals).
    ContentLimitRows(bool present, const FreeParameters& free, double scale = 1);

    // One a limited content that is free.
    std::size_t size() const { return limited_.size(); }

    // The rows at u into residuals[0, size()), and, where jacobian is not
    // null, their derivatives into its rows (row-major, size() x free).
    void evaluate(const double* u, double* residuals, double* jacobian) const;

private:
    struct Limited {
        std::size_t column;  // its free coordinate
        double upper;
    };
    std::vector<Limited> limited_;
    double scale_;
    const FreeParameters& free_;
};

}  // namespace foliara
