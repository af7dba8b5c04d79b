#pragma once
// The calibration's leaf step: with the spectra and the diameter given, every
// leaf is a small bounded fit of its own parameters (the structure and the
// contents not measured on it), one leaf a thread.

#include <vector>

#include "inversion/calibration_leaf.h"
#include "model/waiting_team.h"

namespace foliara {

// Fits each leaf's parameters from where they stand (a few iterations, to
// go on from the last round), or, with searchStarts, from the best of a few
// starts of its air space and thickness, to the end.
void fitLeaves(const BatchEngine& engine, std::vector<CalibrationLeaf>& leaves, const SampleCoefficients& K,
               bool searchStarts, WaitingTeam& team);
// The same on a team of its own of `threads` (0: all processors).
void fitLeaves(const BatchEngine& engine, std::vector<CalibrationLeaf>& leaves, const SampleCoefficients& K,
               bool searchStarts, int threads);

}  // namespace foliara
