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
#include <string>
#include <string_view>
#include <vector>

#include "inversion/fit_settings.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_optics.h"
#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"

namespace foliara {

enum class FitStatus {
    Converged,        // a minimum inside the bounds, every free parameter determined
    AtBound,          // converged with one or more free parameters on a bound
    NotConverged,     // the solver ran out of iterations or found no step
    NotIdentifiable,  // the samples cannot determine one or more free parameters
    NoData,           // not one measured value: nothing to fit (a no-data pixel, an empty row)
    Refused,          // the spectrum cannot be fitted: FitResult::refusal says why
};

// Each status's words, as tables, reports and Python's results carry them;
// stored files and callers rely on them, so a status keeps its words.
struct FitStatusInfo {
    FitStatus status;
    std::string_view text;
};

inline constexpr FitStatusInfo kFitStatusTable[] = {
    {FitStatus::Converged, "converged"},
    {FitStatus::AtBound, "at bound"},
    {FitStatus::NotConverged, "not converged"},
    {FitStatus::NotIdentifiable, "not identifiable"},
    {FitStatus::NoData, "no data"},
    {FitStatus::Refused, "refused"},
};

// "converged", "at bound", "not converged", "not identifiable", "no data", "refused"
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
    // The measurement model's surface reflectance (FitSettings::surface):
    // free where it was estimated, which needs R samples; its standard error
    // NaN otherwise. Not a parameter of the leaf: `parameters` simulate the
    // leaf without it.
    ParameterEstimate surfaceReflectance;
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
    bool priorIncluded = false;  // the structure prior's rows were among the residuals
    double varianceInflation = 1;  // samples over independent samples
    int evaluations = 0;    // leaf spectra computed for this fit, table excluded
    int iterations = 0;     // solver iterations, all refinements together
    // Why a Refused spectrum could not be fitted, as its front end words it.
    std::string refusal;
};

// The status as a table's status column holds it: "refused: REASON" for a
// refused spectrum, else statusText(result.status).
std::string statusText(const FitResult& result);

// Whether the result holds a fit: neither no data nor refused.
inline bool fitted(const FitResult& result) {
    return result.status != FitStatus::NoData && result.status != FitStatus::Refused;
}

// The result of a spectrum that was not fitted: `status` (NoData or
// Refused, with its reason), every value, standard error, RMSE and the cost
// NaN, no sample used; the free flags and the covariance's order those of
// the settings.
FitResult unfittedResult(const FitSettings& settings, FitStatus status, std::string refusal = {});

// How a front end words the engine's refusal of one spectrum (fitRefusal of
// settings/refusal_text.h in its words).
using SpectrumRefusalText = std::function<std::string(const FitSettingsError&)>;

// The fitted leaf's spectra as the fit's measurement model sees them: the
// leaf's, with the surface reflectance added to R where it was estimated
// or given.
LeafSpectra fittedSpectra(const FitResult& result, const CoefficientSpectra& spectra);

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
    // at once. A spectrum without one measured value gives the NoData
    // result. Throws FitSettingsError when the spectrum lacks what the
    // settings use or keeps fewer samples than free parameters.
    FitResult fit(const MeasuredSpectrum& spectrum) const;

    // Many spectra on `threads` threads (0: all cores; at most one a spectrum
    // and one a processor; ThreadStartError when they cannot start); results[k]
    // is the fit of spectra[k]. progress(done), if given, is called on the calling
    // thread now and then. Every spectrum is checked before any is fitted:
    // one the settings refuse gets the Refused result worded by refusalText,
    // or without it throws FitSettingsError; one without data the NoData
    // result, so that neither stops the others.
    // stopRequested, if given, is asked on the calling thread between two of
    // its fits (every 20 ms at most): once it says yes, no further fit is
    // started and false is returned, the results of the others unspecified.
    bool fitAll(std::span<const MeasuredSpectrum> spectra, std::span<FitResult> results,
                int threads = 0, const std::function<void(std::size_t)>& progress = {},
                const std::function<bool()>& stopRequested = {},
                const SpectrumRefusalText& refusalText = {}) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace foliara
