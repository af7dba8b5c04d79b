/*
 * Turns contents above their limits into extra least-squares rows. The constructor pairs each
 * limited free parameter with its column, and evaluate fills the rows from unit coordinates; the
 * FreeParameters are held by reference and must outlive the object.
 */
#include "inversion/content_limit_rows.h"

namespace foliara {

ContentLimitRows::ContentLimitRows(bool present, const FreeParameters& free, double scale)
    : scale_(scale), free_(free) {
    if (!present) return;
    for (std::size_t j = 0; j < free.size(); ++j)
        for (const ContentLimit& limit : kContentLimits)
            if (kParameterTable[free.indices[j]].member == limit.member) limited_.push_back({j, limit.upper});
}

void ContentLimitRows::evaluate(const double* u, double* residuals, double* jacobian) const {
    const std::size_t p = free_.size();
    for (std::size_t r = 0; r < limited_.size(); ++r) {
        const Limited& limit = limited_[r];
        const int index = free_.indices[limit.column];
        const double width = kContentLimitWidth * limit.upper;
        // For water, limit 800 and width 80, a content of 840 gives 40 / 80, half of scale_.
        const double beyond = fromUnit(index, u[limit.column]) - limit.upper;
        residuals[r] = beyond > 0 ? scale_ * beyond / width : 0.0;
        if (jacobian == nullptr) continue;
        for (std::size_t j = 0; j < p; ++j) jacobian[r * p + j] = 0;
        // The unit scale is there because the derivative is by u and not by the content.
        if (beyond > 0) jacobian[r * p + limit.column] = scale_ * unitScale(index) / width;
    }
}

}  // namespace foliara
