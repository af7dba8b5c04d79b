#pragma once
// One leaf as the calibration sees it: the measured values it is fitted to,
// the parameters it estimates of its own, its current parameters; and the
// model of it, from the batch engine, with the derivatives of R and T with
// respect to its cells' absorption term, sample by sample.

#include <vector>

#include "inversion/calibration.h"
#include "inversion/calibration_coefficients.h"
#include "model/batch_engine.h"

namespace foliara {

struct CalibrationLeaf {
    const MeasuredLeaf* source = nullptr;
    std::vector<int> offsets;  // quantity * 421 + sample of each used value
    std::vector<double> measured;
    std::vector<int> free;     // table indices estimated for this leaf
    LeafParameters parameters;
    // The measurement's surface reflectance on R (CalibrationSettings::surface):
    // estimated with the leaf's parameters where free.
    bool surfaceFree = false;
    double surface = 0;
};

// What the model's value `k` of the leaf is compared with: the measured
// value, less the surface reflectance where it is R.
inline double modelledValue(const CalibrationLeaf& leaf, std::size_t k) {
    return leaf.offsets[k] / kSampleCount == 1 ? leaf.measured[k] - leaf.surface : leaf.measured[k];
}

// Throws CalibrationError: the leaf lacks a quantity the settings need, has
// no content measured, a measured value outside the model's domain, or no
// more samples than parameters of its own.
CalibrationLeaf calibrationLeafOf(const MeasuredLeaf& leaf, const CalibrationSettings& settings);

// The model's R and T of a leaf at every sample, and their derivatives with
// respect to its cells' absorption term at each sample.
struct CalibrationLeafModel {
    std::vector<double> a;
    std::vector<double> values;  // kBatchValuesPerLeaf
    std::vector<double> perAbsorption;  // the same layout; empty unless asked
    bool finite = true;
};

void computeLeafModel(const BatchEngine& engine, const CalibrationLeaf& leaf, const SampleCoefficients& K,
                      bool derivatives, CalibrationLeafModel& model);

// The sum of the squared residuals model - modelledValue over the leaf's values.
double squaredMisfit(const CalibrationLeaf& leaf, const std::vector<double>& values);

// The root mean square residual of one quantity (1 R, 2 T); NaN where the
// leaf has no value of it.
double rmsOf(const CalibrationLeaf& leaf, const std::vector<double>& values, int quantity);

}  // namespace foliara
