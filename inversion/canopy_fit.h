#pragma once
// Leaf and canopy parameters from a canopy's measured reflectance (rtoc or
// rsot, CanopyFitSettings::reading): bounded nonlinear least squares on the
// measured bands or grid samples of R (weighted by the sigmas where given),
// started from the best matches of a quasi-random table of canopies that is
// computed once per CanopyFitter, with the uncertainty of the free
// parameters at the solution and the canopy's contents (a leaf content
// times the leaf area index) with theirs.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "inversion/canopy_fit_settings.h"
#include "inversion/spectrum_fit.h"
#include "model/absorption_coefficients.h"
#include "model/canopy/canopy_geometry.h"
#include "model/measured_spectrum.h"

namespace foliara {

struct CanopyFitResult {
    FitStatus status = FitStatus::NotConverged;
    LeafParameters leaf;
    CanopyParameters canopy;
    std::array<ParameterEstimate, kParameterCount> leafEstimates;        // leaf table order
    std::array<ParameterEstimate, kCanopyParameterCount> canopyEstimates;  // canopy table order
    // Per unit of ground: chlorophyllContent times leafAreaIndex (mg m-2)
    // and waterContent times leafAreaIndex (g m-2), their standard errors
    // from the two's covariance (NaN where either is not determined).
    ParameterEstimate canopyChlorophyll, canopyWater;
    // The free parameters, the order of the covariance's rows and columns
    // (row-major, in the parameters' units; NaN in the rows of those on a
    // bound or not determined).
    std::vector<CanopyUnknown> unknowns;
    std::vector<double> covariance;
    // The free parameters to hold so that the samples determine the others.
    std::vector<CanopyUnknown> parametersToHold;
    int samples = 0;
    double rmse = 0;  // of the reflectance, unweighted
    double cost = 0;
    int evaluations = 0;
    int iterations = 0;
    std::string refusal;  // why a Refused spectrum was not fitted
};

// The result of a spectrum that was not fitted: `status` (NoData or
// Refused, with its reason), every value and standard error NaN.
CanopyFitResult unfittedCanopyResult(const std::vector<CanopyUnknown>& unknowns, FitStatus status,
                                     std::string refusal = {});

// The name of a canopy parameter or of a leaf one.
std::string_view unknownName(const CanopyUnknown& unknown);

class CanopyFitter {
public:
    // Validates the settings (throws FitSettingsError, CanopyFitSettingsError
    // or CanopyModelError) and computes the start table on `threads` threads
    // (0: all cores).
    CanopyFitter(const CoefficientSpectra& spectra, CanopyFitSettings settings, int threads = 0);
    ~CanopyFitter();
    CanopyFitter(const CanopyFitter&) = delete;
    CanopyFitter& operator=(const CanopyFitter&) = delete;

    const CanopyFitSettings& settings() const;

    // One spectrum's reflectance on the calling thread; safe to call from
    // several threads at once. A spectrum without a measured value gives
    // NoData; throws FitSettingsError where it has no reflectance or fewer
    // samples than the free parameters need.
    CanopyFitResult fit(const MeasuredSpectrum& spectrum) const;

    // The same under another sun and view than the settings' (a pixel's own
    // angles), started from this fitter's table: its best matches under the
    // settings' geometry are near enough to start from, and a table a pixel
    // would cost some four fits. The settings hold the three angles fixed;
    // throws CanopyModelError where the angles are refused.
    CanopyFitResult fit(const MeasuredSpectrum& spectrum, const SunAndView& geometry) const;

    // Many spectra on `threads` threads (0: all cores): results[k] is the fit
    // of spectra[k]; one the settings refuse gets the Refused result worded
    // by refusalText, so that it does not stop the others. progress(done)
    // is called on the calling thread now and then; once stopRequested
    // says yes no further fit starts and false is returned.
    bool fitAll(std::span<const MeasuredSpectrum> spectra, std::span<CanopyFitResult> results, int threads = 0,
                const std::function<void(std::size_t)>& progress = {},
                const std::function<bool()>& stopRequested = {},
                const SpectrumRefusalText& refusalText = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace foliara
