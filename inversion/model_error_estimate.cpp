#include "inversion/model_error_estimate.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The model error is smoothed over this many samples on each side (25 nm in all).
constexpr int kSmoothingHalfWidth = 2;

// The residual of one quantity (1 R, 2 T) at sample i of one leaf; NaN where unused.
double residualAt(const std::vector<double>& leaf, int quantity, int i) {
    return leaf[static_cast<std::size_t>(quantity * kSampleCount + i)];
}

// The spread of the held-out residuals per sample: the root mean square over
// the leaves, smoothed; samples no held-out leaf reached take the nearest
// sample's value.
SampleArray residualSpread(const HeldOutResiduals& residuals, int quantity) {
    SampleArray variance;
    std::array<int, kSampleCount> counts{};
    variance.fill(0);
    for (const auto& leaf : residuals)
        for (int i = 0; i < kSampleCount; ++i) {
            double r = residualAt(leaf, quantity, i);
            if (std::isnan(r)) continue;
            variance[static_cast<std::size_t>(i)] += r * r;
            ++counts[static_cast<std::size_t>(i)];
        }
    SampleArray sigma{};
    for (int i = 0; i < kSampleCount; ++i) {
        double sum = 0;
        int n = 0;
        for (int d = -kSmoothingHalfWidth; d <= kSmoothingHalfWidth; ++d) {
            int k = i + d;
            if (k < 0 || k >= kSampleCount || counts[static_cast<std::size_t>(k)] == 0) continue;
            sum += variance[static_cast<std::size_t>(k)] / counts[static_cast<std::size_t>(k)];
            ++n;
        }
        sigma[static_cast<std::size_t>(i)] = n > 0 ? std::sqrt(sum / n) : kNaN;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int step = 0; step < kSampleCount; ++step) {
            int i = pass == 0 ? step : kSampleCount - 1 - step;
            int from = pass == 0 ? i - 1 : i + 1;
            if (std::isnan(sigma[static_cast<std::size_t>(i)]) && from >= 0 && from < kSampleCount)
                sigma[static_cast<std::size_t>(i)] = sigma[static_cast<std::size_t>(from)];
        }
    return sigma;
}

// The e-folding length in nm of the lag-1 correlation of the residuals in
// units of their spread; 0 where they are not positively correlated.
double correlationLength(const HeldOutResiduals& residuals, int quantity, const SampleArray& sigma) {
    double product = 0, first = 0, second = 0;
    for (const auto& leaf : residuals)
        for (int i = 0; i + 1 < kSampleCount; ++i) {
            double r0 = residualAt(leaf, quantity, i);
            double r1 = residualAt(leaf, quantity, i + 1);
            if (std::isnan(r0) || std::isnan(r1)) continue;
            double z0 = r0 / sigma[static_cast<std::size_t>(i)], z1 = r1 / sigma[static_cast<std::size_t>(i + 1)];
            product += z0 * z1, first += z0 * z0, second += z1 * z1;
        }
    double rho = first > 0 && second > 0 ? product / std::sqrt(first * second) : 0;
    return rho > 0 && rho < 1 ? -kWavelengthStep / std::log(rho) : 0;
}

}  // namespace

ModelErrorSpectrum modelErrorEstimate(const HeldOutResiduals& residuals) {
    ModelErrorSpectrum error;
    error.reflectance = residualSpread(residuals, 1);
    error.transmittance = residualSpread(residuals, 2);
    error.correlationReflectance = correlationLength(residuals, 1, error.reflectance);
    error.correlationTransmittance = correlationLength(residuals, 2, error.transmittance);
    error.present = true;
    return error;
}

}  // namespace foliara
