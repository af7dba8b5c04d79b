#pragma once
// What one fit remembers of its evaluations of the cost function, owned by
// the fit and handed to its LeafResiduals, whose evaluations are then a pure
// function of the point: the memory only saves work, never changes a value.
//
// The solver asks twice for most points: the residuals of a trial step, then,
// once it takes the step, residuals and Jacobian there; and each new solver
// run starts with the Jacobian at the point the last one ended on. So the
// last point evaluated is kept, and the last one with its Jacobian: asked
// again, the residuals (and the Jacobian) come from memory and only the
// perturbations still missing are computed. The fit keeps the evaluation
// where a refinement ended and puts it back (keep) when it goes on from there.

#include <limits>
#include <vector>

#include "model/batch_engine.h"

namespace foliara {

// The residuals and Jacobian (row-major, samples x free parameters) at a
// point, or only the residuals where `jacobian` is empty.
struct ResidualsAt {
    std::vector<double> u;
    std::vector<double> residuals;
    std::vector<double> model;  // the model's values at the samples
    std::vector<double> grid;   // the leaf's batch results, on the grid
    std::vector<double> jacobian;
    bool finite = false;
};

class FitMemory {
public:
    // The last evaluation with a Jacobian.
    const ResidualsAt& lastWithJacobian() const { return withJacobian; }
    // Makes `evaluation` the last one with a Jacobian again.
    void keep(ResidualsAt evaluation) { withJacobian = std::move(evaluation); }

    // Leaf spectra computed so far.
    int evaluations = 0;
    ResidualsAt last, withJacobian;
    std::vector<double> model;  // the model's values at the samples for the last point asked
    double surface = 0;         // the surface reflectance there
    std::vector<double> surfaceGradient;

    // What the point's leaf gives beyond the residuals, kept for the next
    // evaluation: the slopes of the absorption terms (which change with the
    // cell diameter alone unless it is free) and the cells of the last point
    // computed.
    double slopeDiameter = std::numeric_limits<double>::quiet_NaN();  // of slope
    std::vector<double> slope;
    BatchEngine::CellLayers layers;
    std::vector<double> layersAt;  // the point whose cells `layers` holds

    // Work buffers, reused from evaluation to evaluation (one fit runs on one thread).
    std::vector<double> a, shiftedA, results, perturbed;
};

}  // namespace foliara
