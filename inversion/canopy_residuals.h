#pragma once
// A canopy fit's cost function for the solver: weighted residuals model -
// measured at the chosen bands of the canopy's reflectance (rtoc or rsot),
// as a function of the free leaf and canopy parameters in unit
// coordinates (u = (value - minimum) / (maximum - minimum) over each row's
// valid range). The model runs the leaf's spectra and the canopy's closed
// form at the bands' grid samples alone.
//
// The Jacobian is taken by forward differences of the whole model, a
// column a parameter; a column of a canopy parameter keeps the point's leaf
// spectra, and one of a leaf parameter the point's canopy view, which
// leaves most columns at the cost of the closed form alone. A point the
// canopy model refuses (|a| + |b| above 1) or where it is not finite is a
// failed evaluation: the solver takes a shorter step.

#include <ceres/cost_function.h>

#include <vector>

#include "inversion/canopy_fit_settings.h"
#include "inversion/fit_samples.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_optics.h"

namespace foliara {

// The leaf and the canopy at unit coordinates u of the unknowns.
struct LeafAndCanopy {
    LeafParameters leaf;
    CanopyParameters canopy;
};
LeafAndCanopy leafAndCanopyAt(const CanopyFitSettings& settings, const std::vector<CanopyUnknown>& unknowns,
                              const double* u);

double canopyUnitScale(const CanopyUnknown& unknown);
double canopyToUnit(const CanopyUnknown& unknown, double value);
double canopyFromUnit(const CanopyUnknown& unknown, double u);

class CanopyResiduals final : public ceres::CostFunction {
public:
    CanopyResiduals(const CoefficientSpectra& spectra, const CanopyFitSettings& settings,
                    const std::vector<CanopyUnknown>& unknowns, const FitSamples& samples);

    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override;

    // The model's band values at the last point whose residuals were asked.
    const std::vector<double>& modelValues() const { return model_; }
    // Canopies computed so far.
    int evaluations() const { return evaluations_; }

private:
    struct Point {
        LeafAndCanopy at;
        LeafSpectra leafSpectra;
        CanopyView view;
    };
    bool pointAt(const double* u, Point& point) const;
    bool leafOf(Point& point) const;
    bool viewOf(Point& point) const;
    bool residualsOf(const Point& point, double* residuals) const;

    const CoefficientSpectra& spectra_;
    const CanopyFitSettings& settings_;
    const std::vector<CanopyUnknown>& unknowns_;
    const FitSamples& samples_;
    std::vector<int> gridSamples_;  // the samples the bands weigh, ascending
    mutable std::vector<double> model_;
    mutable int evaluations_ = 0;
};

}  // namespace foliara
