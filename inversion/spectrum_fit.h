#pragma once
// inversion/: the model run backwards, leaf parameters from measured
// spectra, on the model and Ceres Solver; SpectrumFitter below is its front
// door.
//
// Leaf parameters from a measured spectrum: bounded nonlinear least squares
// on the chosen samples of R and T (weighted by the sigmas where given),
// started from the best matches of a quasi-random table of leaves that is
// computed once per SpectrumFitter and reused for every spectrum, with the
// uncertainty of the free parameters at the solution.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"

namespace foliara {

enum class FitStatus {
    Converged,        // a minimum inside the bounds, every free parameter determined
    AtBound,          // converged with one or more free parameters on a bound
    NotConverged,     // the solver ran out of iterations or found no step
    NotIdentifiable,  // the samples cannot determine one or more free parameters
};

// "converged", "at bound", "not converged", "not identifiable"
std::string_view statusText(FitStatus status);

struct ParameterEstimate {
    double value = 0;
    // NaN for a fixed, at-bound or not identifiable parameter.
    double standardError = 0;
    bool free = false;
    bool atBound = false;
    bool identifiable = true;  // false: the samples cannot determine it
};

struct FitResult {
    FitStatus status = FitStatus::NotConverged;
    LeafParameters parameters;                               // the fitted leaf
    std::array<ParameterEstimate, kParameterCount> estimates;  // table order
    // Table indices of the free parameters, the order of the rows and
    // columns of covariance and correlation (row-major, free x free). Rows
    // and columns of at-bound or not identifiable parameters are NaN.
    std::vector<int> freeIndices;
    std::vector<double> covariance;
    std::vector<double> correlation;
    // Table indices of free parameters to hold (fix) so that the samples
    // determine the others, in the order found; empty when every free
    // parameter is determined.
    std::vector<int> parametersToHold;
    int reflectanceSamples = 0;    // samples used
    int transmittanceSamples = 0;
    double rmseReflectance = 0;    // unweighted; NaN where no sample was used
    double rmseTransmittance = 0;
    double cost = 0;        // half the sum of squared (weighted) residuals
    // The standard errors include the model's error (FitSettings::modelError);
    // false: they assume a perfect model.
    bool modelErrorIncluded = false;
    double varianceInflation = 1;  // samples over independent samples
    int evaluations = 0;    // leaf spectra computed for this fit, table excluded
    int iterations = 0;     // solver iterations, all refinements together
};

class SpectrumFitter {
public:
    // Validates the settings (throws FitSettingsError) and computes the
    // start table on `threads` threads (0: all cores).
    SpectrumFitter(const CoefficientSpectra& spectra, FitSettings settings, int threads = 0);
    ~SpectrumFitter();
    SpectrumFitter(const SpectrumFitter&) = delete;
    SpectrumFitter& operator=(const SpectrumFitter&) = delete;

    const FitSettings& settings() const;

    // One spectrum on the calling thread; safe to call from several threads
    // at once. Throws FitSettingsError when the spectrum lacks what the
    // settings use or keeps fewer samples than free parameters.
    FitResult fit(const MeasuredSpectrum& spectrum) const;

    // Many spectra on `threads` threads (0: all cores; at most one a spectrum
    // and one a processor; ThreadStartError when they cannot start); results[k]
    // is the fit of spectra[k]. progress(done), if given, is called on the calling
    // thread now and then. Every spectrum is checked before any is fitted.
    // stopRequested, if given, is asked on the calling thread between two of
    // its fits (every 20 ms at most): once it says yes, no further fit is
    // started and false is returned, the results of the others unspecified.
    bool fitAll(std::span<const MeasuredSpectrum> spectra, std::span<FitResult> results,
                int threads = 0, const std::function<void(std::size_t)>& progress = {},
                const std::function<bool()>& stopRequested = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace foliara
