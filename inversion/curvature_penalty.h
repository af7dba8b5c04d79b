#pragma once
// The calibration's penalty on the curvature of the spectra: at each entry,
// factor * (K[i-1] - 2 K[i] + K[i+1]), squared and summed, with the factor
// relative to the starting coefficient there, so that the smoothness weighs
// a spectrum's shape and not its size.

#include <array>
#include <cstddef>
#include <vector>

#include <ceres/sized_cost_function.h>

#include "inversion/calibration_coefficients.h"

namespace foliara {

// The penalty's factor at each entry, [sample][spectrum]; 0 where it is not
// penalised.
using CurvatureFactors = std::vector<std::array<double, kSpectrumCount>>;

// The curvature is counted where the entry and both neighbours lie inside the
// spectrum's non-zero stretch of `start`.
CurvatureFactors curvatureFactors(const SampleCoefficients& start, double smoothness, std::size_t leafCount);

double penaltyOf(const SampleCoefficients& K, const CurvatureFactors& factors);

// The curvature of one spectrum at one sample as the solver's residual, of
// the coefficient blocks of the sample before, the sample and the sample
// after; `scales` turns each block's entry into K (see the spectra step).
class CurvatureCost final : public ceres::SizedCostFunction<1, kSpectrumCount, kSpectrumCount, kSpectrumCount> {
public:
    CurvatureCost(std::size_t spectrum, double factor, std::array<double, 3> scales = {1, 1, 1})
        : spectrum_(spectrum), factor_(factor), scales_(scales) {}

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override;

private:
    std::size_t spectrum_;
    double factor_;
    std::array<double, 3> scales_;
};

}  // namespace foliara
