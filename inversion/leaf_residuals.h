#pragma once
// The fit's cost function for the solver: weighted residuals model - measured
// at the chosen samples (each the model's value in the band measured), as a function of the free parameters in unit
// coordinates. The model and its Jacobian come from the batch engine, so that
// the derivatives run the very formulas the model runs, by forward
// differences. Every parameter but the air space and the thickness changes a
// leaf only through its cells' absorption a, sample by sample, so one leaf
// with every a perturbed gives the derivative with respect to a at every
// sample, and the chain rule (the slope of a, exact) the columns of all of
// them: a Jacobian costs at most three leaves beyond the point, however many
// parameters are free.
//
// A sample where the model gives NaN or infinity (the quadratic of Rinf has
// no real root) makes the evaluation fail, which the solver takes as a
// rejected step: it shrinks its trust region and tries a shorter one.
//
// The surface reflectance s, where free, is no coordinate of the solver: R
// is linear in it, so at every point it takes its best value, the weighted
// mean of the R residuals, and the residuals and Jacobian handed out are
// those with it (the R rows less their weighted mean). The solver then
// minimises over s too, and the covariance of the coordinates from that
// Jacobian is theirs with s estimated beside them.
//
// A structure prior, where the settings carry one, adds its rows after the
// samples' (StructurePriorRows), and the weak limits on the contents theirs
// (ContentLimitRows); the surface reflectance's mean is over the samples
// alone. Correlated samples (the model's error) count as fewer: the
// covariance is the solver's times their variance inflation f, so the
// prior's rows are scaled by sqrt(f), which makes the cost f times the
// posterior's and the covariance the posterior's, (J'J / f + prior)^-1.
//
// What it remembers of its evaluations is the fit's, in a FitMemory.

#include <ceres/cost_function.h>

#include <vector>

#include "inversion/fit_memory.h"
#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "inversion/content_limit_rows.h"
#include "inversion/structure_prior_rows.h"
#include "model/batch_engine.h"

namespace foliara {

class LeafResiduals final : public ceres::CostFunction {
public:
    LeafResiduals(const BatchEngine& engine, const FitSamples& samples, const FreeParameters& free,
                  FitMemory& memory, const StructurePrior& prior = {}, bool contentLimits = false);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

    // Leaf spectra computed so far.
    int evaluations() const { return memory_.evaluations; }

    // The model's values at the samples for the last point evaluated, the
    // surface reflectance added to R.
    const std::vector<double>& modelValues() const { return memory_.model; }

    // The surface reflectance at the last point evaluated, and its
    // derivatives with respect to the coordinates (with the last Jacobian);
    // the sum of the R rows' squared weights, its information in the
    // weighted residuals (0 where it is not free).
    double surfaceReflectance() const { return memory_.surface; }
    const std::vector<double>& surfaceGradient() const { return memory_.surfaceGradient; }
    double surfaceInformation() const { return surfaceInformation_; }

private:
    bool residualsOf(const double* leafResults, double* residuals) const;
    void withSurface(double* residuals, double* jacobian) const;
    void withPrior(const double* u, double* residuals, double* jacobian) const;
    bool recall(const ResidualsAt& memory, const double* u, double* residuals, double* jacobian) const;
    bool absorptionColumns(const LeafParameters& leaf, const std::vector<double>& grid,
                           double* jacobian) const;
    bool absorptionColumnsWith(double step, const LeafParameters& leaf,
                               const std::vector<double>& grid, double* jacobian) const;
    bool directColumn(std::size_t j, const std::vector<double>& point, const double* residuals,
                      double* jacobian) const;
    bool directColumnWith(std::size_t j, double step, const std::vector<double>& point,
                          const double* residuals, double* jacobian) const;

    const BatchEngine& engine_;
    const FitSamples& samples_;
    const FreeParameters& free_;
    std::vector<std::size_t> absorptionFree_;  // free parameters acting through a alone
    std::vector<std::size_t> directFree_;      // the others: air space, thickness
    bool diameterFree_ = false;
    std::vector<std::size_t> surfaceRows_;  // the R samples, where the surface reflectance is free
    double surfaceInformation_ = 0;
    StructurePriorRows prior_;
    ContentLimitRows limits_;
    FitMemory& memory_;
};

}  // namespace foliara
