#pragma once
// The fit's cost function for the solver: weighted residuals model - measured
// at the chosen samples, as a function of the free parameters in unit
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
// The solver asks twice for most points: the residuals of a trial step, then,
// once it takes the step, residuals and Jacobian there; and each new solver
// run starts with the Jacobian at the point the last one ended on. So the
// last point evaluated is remembered, and the last one with its Jacobian:
// asked again, the residuals (and the Jacobian) come from memory and only the
// perturbations still missing are computed.

#include <ceres/cost_function.h>

#include <limits>
#include <vector>

#include "inversion/fit_samples.h"
#include "inversion/free_parameters.h"
#include "model/batch_engine.h"

namespace foliara {

// The residuals and Jacobian (row-major, samples x free parameters) at a
// point, or only the residuals where `jacobian` is empty.
struct ResidualsAt {
    std::vector<double> u;
    std::vector<double> residuals;
    std::vector<double> model;  // the model's values at the samples
    std::vector<double> jacobian;
    bool finite = false;
};

class LeafResiduals final : public ceres::CostFunction {
public:
    LeafResiduals(const BatchEngine& engine, const FitSamples& samples, const FreeParameters& free);

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override;

    // Leaf spectra computed so far.
    int evaluations() const { return evaluations_; }

    // The model's values at the samples for the last point evaluated.
    const std::vector<double>& modelValues() const { return model_; }

    // The last evaluation with a Jacobian, to be handed back through
    // remember() when a later solver run starts from that point.
    const ResidualsAt& lastWithJacobian() const { return withJacobian_; }
    void remember(ResidualsAt evaluation) const { withJacobian_ = std::move(evaluation); }

private:
    bool residualsOf(const double* leafResults, double* residuals) const;
    bool recall(const ResidualsAt& memory, const double* u, double* residuals, double* jacobian) const;
    bool absorptionColumns(const LeafParameters& leaf, const std::vector<double>& model,
                           double* jacobian) const;
    bool absorptionColumnsWith(double step, const LeafParameters& leaf,
                               const std::vector<double>& model, double* jacobian) const;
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
    mutable double slopeDiameter_ = std::numeric_limits<double>::quiet_NaN();  // of slope_
    // One fit runs on one thread: the buffers are reused from call to call.
    mutable std::vector<double> a_, shiftedA_, slope_;
    mutable std::vector<double> results_;
    mutable std::vector<double> perturbed_;
    mutable std::vector<double> model_;
    mutable BatchEngine::CellLayers layers_;  // of the last point computed,
    mutable std::vector<double> layersAt_;     // this one
    mutable ResidualsAt last_, withJacobian_;
    mutable int evaluations_ = 0;
};

}  // namespace foliara
