#pragma once
// The calibration's spectra step: with the leaves given, the free
// coefficients of the spectra and the diameter, by one sparse solve (the
// normal equations are block-banded, see calibration.h).

#include <vector>

#include "inversion/calibration_leaf.h"
#include "inversion/calibration_problem.h"
#include "inversion/curvature_penalty.h"
#include "model/waiting_team.h"

namespace foliara {

// Moves K and the diameter to minimise the leaves' misfit plus the curvature
// penalty of `factors`; each leaf takes the new diameter, and its baseline
// absorption keeps its product with the diameter. The leaves' models are
// computed on `team`.
void fitSpectra(const CalibrationProblem& problem, std::vector<CalibrationLeaf>& leaves, SampleCoefficients& K,
                double& diameter, const CurvatureFactors& factors, WaitingTeam& team);

}  // namespace foliara
