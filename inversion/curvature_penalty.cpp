#include "inversion/curvature_penalty.h"

#include <algorithm>
#include <cmath>

namespace foliara {
namespace {

// The curvature penalty is relative to the starting coefficient, but never
// to less than this share of the spectrum's largest, so that the tails of a
// spectrum, thousands of times smaller than its peak, are not held stiffer
// than the peak.
constexpr double kSmallestScale = 1e-3;

}  // namespace

CurvatureFactors curvatureFactors(const SampleCoefficients& start, double smoothness, std::size_t leafCount) {
    const std::size_t samples = start.size();
    CurvatureFactors factors(samples);
    for (std::size_t j = 0; j < kSpectrumCount; ++j) {
        double largest = 0;
        for (std::size_t i = 0; i < samples; ++i) largest = std::max(largest, start[i][j]);
        for (std::size_t i = 0; i < samples; ++i) {
            factors[i][j] = 0;
            if (i == 0 || i + 1 == samples) continue;
            if (!(start[i - 1][j] > 0 && start[i][j] > 0 && start[i + 1][j] > 0)) continue;
            double scale = std::max(start[i][j], kSmallestScale * largest);
            // Per leaf, so that a weight means the same for any number of leaves.
            factors[i][j] = std::sqrt(smoothness * static_cast<double>(leafCount)) / scale;
        }
    }
    return factors;
}

double penaltyOf(const SampleCoefficients& K, const CurvatureFactors& factors) {
    double sum = 0;
    for (std::size_t i = 1; i + 1 < K.size(); ++i)
        for (std::size_t j = 0; j < kSpectrumCount; ++j) {
            if (factors[i][j] == 0) continue;
            double r = factors[i][j] * ((K[i - 1][j] - 2 * K[i][j]) + K[i + 1][j]);
            sum += r * r;
        }
    return sum;
}

bool CurvatureCost::Evaluate(double const* const* parameters, double* residuals, double** jacobians) const {
    const double slopes[3] = {factor_ * scales_[0], -2 * factor_ * scales_[1], factor_ * scales_[2]};
    residuals[0] = (slopes[0] * parameters[0][spectrum_] + slopes[1] * parameters[1][spectrum_]) +
                   slopes[2] * parameters[2][spectrum_];
    if (jacobians == nullptr) return true;
    for (int b = 0; b < 3; ++b) {
        if (jacobians[b] == nullptr) continue;
        std::fill(jacobians[b], jacobians[b] + kSpectrumCount, 0.0);
        jacobians[b][spectrum_] = slopes[b];
    }
    return true;
}

}  // namespace foliara
