#pragma once
// Calibration: the five specific-absorption spectra, one cell diameter for
// all leaves, and each leaf's structure (air space, thickness, albino and
// baseline absorption) from measured leaves whose contents are known,
// minimising the misfit of R and T plus a penalty on the spectra's
// curvature. A content a leaf lacks is estimated for that leaf.
//
// The problem is solved by alternating two exact sub-problems until the
// cost stops falling. Given the spectra and the diameter, every leaf is a
// small fit of its own (a few parameters, all cores, one leaf a thread).
// Given the leaves, the coefficients of one wavelength touch only the
// residuals of that wavelength and, through the curvature penalty, its two
// neighbours on each side, so the normal equations are block-banded (plus
// the diameter's one dense row): a sparse Cholesky factorisation solves
// them in time linear in the number of wavelengths. Solved jointly, every
// leaf would couple every wavelength, and the reduced system would be dense.
//
// The result is the same to the last bit on any number of threads: every
// sum is formed by one thread in a fixed order.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/absorption_coefficients.h"
#include "model/measured_leaf.h"
#include "model/model_error.h"

namespace foliara {

inline constexpr std::size_t kSpectrumCount = kAbsorbers.size();

struct CalibrationSettings {
    // Which spectra are estimated (kAbsorbers order); the others stay as
    // given. The albino spectrum stays as given unless asked for: estimated,
    // it takes the pigment's shape (its peaks at 440 and 670 nm, some 15
    // times the built-in values there), and thick leaves rich in chlorophyll
    // then fit their green with little chlorophyll and much albino.
    std::array<bool, kSpectrumCount> freeSpectra = {true, true, false, true, true};
    // Entries that keep their starting values whatever else is free (the
    // stated entries of the built-in tables, unless the caller frees them);
    // kAbsorbers order: ligcell, pigment, albino, protein, water.
    SpectrumMask held{};
    // The curvature penalty's weight; empty: chosen by cross-validation
    // among smoothnessCandidates, the folds grouped by MeasuredLeaf::group.
    std::optional<double> smoothness;
    std::vector<double> smoothnessCandidates = {1e-5, 1e-4, 1e-3, 1e-2};
    int folds = 4;
    FitQuantities use = FitQuantities::Available;
    std::vector<WavelengthWindow> exclude;
    bool floorAtZero = true;  // coefficients stay >= 0
    // Which of the leaf structure's parameters are estimated per leaf:
    // airSpaceDeterminant, leafThickness, albinoAbsorption, baselineAbsorption.
    std::array<bool, 4> leafFree = {true, true, true, true};
    // Starting (or held) values of the diameter and of the leaves' structure.
    LeafParameters start;
    bool diameterFree = true;
    int maximumRounds = 40;
    int threads = 0;  // 0: all cores
    // Each leaf's surface reflectance, as a fit's (SurfaceReflectance): free,
    // its best value at every step of the leaf's fit, where R is used; or a
    // value (0: none). The spectra step takes each leaf's as it stands.
    SurfaceReflectance surface;
    // The weight of the structure prior learned from the leaves (see
    // learnStructurePrior). 1, the prior as learned: on leaves of species the
    // calibration never saw, 0.3 left more fits at a bound and their water
    // further off, 3 and 10 pulled the leaves' structure too far from their own.
    double priorWeight = 1;
};

// The structure parameters in the order of CalibrationSettings::leafFree.
inline constexpr std::array<std::size_t, 4> kStructureParameters = {1, 2, 7, 8};

// A calibration that cannot start: the message names the leaf and the
// parameter or the setting.
struct CalibrationError : Error {
    explicit CalibrationError(const std::string& message) : Error(ErrorKind::Refused, message) {}
};

struct CalibratedLeaf {
    std::string source;
    std::string group;
    LeafParameters parameters;  // the leaf's structure and contents as calibrated
    // With the structure (and unmeasured contents) fitted to the starting
    // spectra and to the calibrated ones, contents measured held.
    double rmseReflectanceBefore = 0, rmseTransmittanceBefore = 0;
    double rmseReflectanceAfter = 0, rmseTransmittanceAfter = 0;
    double surfaceReflectance = 0;  // with the calibrated spectra; 0 without R
    std::array<bool, kParameterTable.size()> atBound{};  // estimated and on a bound
};

struct CrossValidationPoint {
    double smoothness = 0;
    // Of the held-out leaves fitted with the spectra of the folds that left
    // them out: medians of their RMSE, and the RMSE of all their samples.
    double medianRmseReflectance = 0, medianRmseTransmittance = 0;
    double rmse = 0;
};

struct CalibrationResult {
    CoefficientSpectra spectra;
    double cellDiameter = 0;
    bool diameterEstimated = false;
    double smoothness = 0;
    bool smoothnessChosen = false;  // by cross-validation
    std::vector<CrossValidationPoint> crossValidation;
    std::vector<CalibratedLeaf> leaves;
    // From the held-out residuals of the cross-validation at the smoothness used.
    ModelErrorSpectrum modelError;
    // Learned from the leaves fitted with the calibrated spectra, their
    // measured contents held (present == false: they gave none, see notes).
    StructurePrior prior;
    int rounds = 0;
    bool converged = false;
    double cost = 0;
    int freeCoefficients = 0;
    std::vector<std::string> notes;  // decisions the calibration took, in words
};

// progress(done, total) on the calling thread now and then.
using CalibrationProgress = std::function<void(std::size_t done, std::size_t total)>;

// Throws CalibrationError: no leaf, a leaf without any measured content or
// with nothing the settings use, fewer leaves than free coefficients at a
// wavelength, fewer groups than folds.
CalibrationResult calibrate(std::span<const MeasuredLeaf> leaves, const CoefficientSpectra& start,
                            const CalibrationSettings& settings, const CalibrationProgress& progress = {});

}  // namespace foliara
