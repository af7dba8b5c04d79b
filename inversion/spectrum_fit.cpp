#include "inversion/spectrum_fit.h"

#include <ceres/ceres.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "inversion/bounded_solve.h"
#include "inversion/fit_samples.h"
#include "inversion/parallel_fits.h"
#include "inversion/fit_uncertainty.h"
#include "inversion/free_parameters.h"
#include "inversion/leaf_residuals.h"
#include "inversion/solver_options.h"
#include "inversion/start_table.h"
#include "model/batch_engine.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Table entries: about 40 ms of model runs once per set of settings, and a
// start within a few hundredths of a range width of any leaf in two or three
// of the free dimensions that matter most.
constexpr std::size_t kTableEntries = 1024;
// Starts from the table; the given values (the defaults unless changed) are
// one more, so that a fit never does worse than a refinement from them.
constexpr std::size_t kTableStarts = 5;
// Every start is refined this far; the best of the table's and the given
// one are refined to the end.
constexpr int kScreeningIterations = 2;
constexpr int kMaximumIterations = 100;

// Rounds of holding parameters on bounds and releasing them again.
constexpr int kActiveSetRounds = 8;

struct Refinement {
    std::vector<double> u;
    double cost = std::numeric_limits<double>::infinity();
    bool converged = false;
    int iterations = 0;
    ResidualsAt at;  // the residuals and Jacobian at u, where known
};

// A relative change of the cost of 1e-8 is far below any measurement's
// noise; a noise-free round trip ends on the parameter tolerance instead.
constexpr StopTolerances kFitStop{.function = 1e-8, .parameter = 1e-8, .gradient = 1e-14};

ceres::Solver::Options solverOptions(int iterations) {
    // The normal equations: the few free parameters of one leaf against its
    // many residuals, faster than a QR of the Jacobian.
    ceres::Solver::Options options = levenbergMarquardtOptions(ceres::DENSE_NORMAL_CHOLESKY, iterations, kFitStop);
    // No projected line search after a step that a bound cut short: each of
    // its trials costs a Jacobian, and holding the parameters that settle on
    // a bound (below) converges in fewer.
    options.max_num_line_search_step_size_iterations = 0;
    return options;
}

// One run of the solver from u (updated in place), the held parameters
// constant; with `watch`, it stops as solveWithin says.
SolverRun solve(LeafResiduals& residuals, const FreeParameters& free, std::vector<double>& u,
                const std::vector<bool>& held, int iterations, bool watch,
                const std::vector<double>* known = nullptr) {
    // A start where the model or its Jacobian is not finite gives no usable
    // result. Asked first here (the solver then gets the answer from
    // memory), so that the solver, which would report such a start on the
    // standard error, is not asked at all.
    {
        const auto n = static_cast<std::size_t>(residuals.num_residuals());
        std::vector<double> r(n), jacobian(n * free.size());
        const double* point = u.data();
        double* block = jacobian.data();
        if (!residuals.Evaluate(&point, r.data(), &block)) return {};
    }
    return solveWithin(residuals, {free.lower, free.upper}, u, held, solverOptions(iterations), watch, known);
}

// A short refinement of a start, to rank the starts.
Refinement screen(LeafResiduals& residuals, FitMemory& memory, const FreeParameters& free,
                  std::vector<double> u) {
    std::vector<bool> held(free.size(), false);
    SolverRun run = solve(residuals, free, u, held, kScreeningIterations, false);
    return {std::move(u), run.cost, run.termination == ceres::CONVERGENCE, run.iterations,
            memory.lastWithJacobian()};
}

// The gradient of the cost, J^T r, at u; empty where the model is not finite.
std::vector<double> costGradient(LeafResiduals& residuals, const FreeParameters& free,
                                 const std::vector<double>& u) {
    const auto n = static_cast<std::size_t>(residuals.num_residuals());
    const std::size_t p = free.size();
    std::vector<double> r(n), jacobian(n * p), gradient(p, 0.0);
    const double* point = u.data();
    double* block = jacobian.data();
    if (!residuals.Evaluate(&point, r.data(), &block)) return {};
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < p; ++j) gradient[j] += jacobian[k * p + j] * r[k];
    return gradient;
}

// The refinement to the end: an active-set search. A parameter that settles
// on a bound is held there while the others converge; then a held parameter
// whose gradient points back inside is released, and the search goes on
// until none is. A parameter released once that settles on its bound again
// stays held: releasing it again would repeat the same rounds.
Refinement activeSetSearch(LeafResiduals& residuals, FitMemory& memory, const FreeParameters& free,
                           Refinement start, const std::vector<double>* known) {
    Refinement result = std::move(start);
    result.converged = false;
    result.iterations = 0;
    memory.keep(std::move(result.at));
    std::vector<bool> held(free.size(), false), released(free.size(), false);
    int used = 0;
    for (int round = 0; round < kActiveSetRounds && used < kMaximumIterations; ++round) {
        SolverRun run = solve(residuals, free, result.u, held, kMaximumIterations - used, true, known);
        used += run.iterations;
        result.iterations += run.iterations;
        if (!std::isfinite(run.cost) || run.joined) {
            result.cost = std::numeric_limits<double>::infinity();  // nothing new
            return result;
        }
        result.cost = run.cost;
        bool holding = false;
        for (std::size_t j = 0; j < free.size(); ++j)
            if (!held[j] && onBound({free.lower, free.upper}, result.u, j)) held[j] = holding = true;
        if (run.termination == ceres::USER_SUCCESS && holding) continue;
        if (run.termination != ceres::CONVERGENCE && run.termination != ceres::USER_SUCCESS)
            return result;
        if (holding) continue;  // converged with a new parameter on a bound: hold it, go on
        bool releasing = false;
        if (std::find(held.begin(), held.end(), true) != held.end()) {
            std::vector<double> gradient = costGradient(residuals, free, result.u);
            for (std::size_t j = 0; j < free.size() && !gradient.empty(); ++j) {
                // On the lower bound a negative gradient, on the upper a
                // positive one, means the cost falls inside.
                bool lower = result.u[j] - free.lower[j] <= kOnBound;
                bool inward = lower ? gradient[j] < 0 : gradient[j] > 0;
                if (held[j] && inward && !released[j]) held[j] = false, released[j] = releasing = true;
            }
        }
        if (!releasing) {
            result.converged = true;
            return result;
        }
    }
    return result;
}

// The active-set search, ending with the residuals and Jacobian where it
// stopped, so that the evaluation for the uncertainty there costs nothing.
Refinement finish(LeafResiduals& residuals, FitMemory& memory, const FreeParameters& free,
                  Refinement start, const std::vector<double>* known) {
    Refinement result = activeSetSearch(residuals, memory, free, std::move(start), known);
    result.at = memory.lastWithJacobian();
    return result;
}

std::vector<double> givenStart(const FreeParameters& free) {
    std::vector<double> u(free.size());
    for (std::size_t j = 0; j < free.size(); ++j) {
        const ParameterInfo& info = kParameterTable[free.indices[j]];
        u[j] = std::clamp(toUnit(free.indices[j], free.base.*info.member), free.lower[j],
                          free.upper[j]);
    }
    return u;
}

double rootMeanSquare(const FitSamples& samples, const std::vector<double>& model, bool transmittance) {
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < samples.samples.size(); ++k) {
        const FitSample& s = samples.samples[k];
        if (s.transmittance != transmittance) continue;
        double d = model[k] - s.measured;
        sum += d * d;
        ++count;
    }
    return count > 0 ? std::sqrt(sum / count) : kNaN;
}

FitStatus statusOf(const FitResult& result, bool converged) {
    if (!converged) return FitStatus::NotConverged;
    bool atBound = false;
    for (const ParameterEstimate& e : result.estimates) {
        if (!e.identifiable) return FitStatus::NotIdentifiable;
        atBound = atBound || e.atBound;
    }
    return atBound ? FitStatus::AtBound : FitStatus::Converged;
}

}  // namespace

std::string_view statusText(FitStatus status) {
    for (const FitStatusInfo& info : kFitStatusTable)
        if (info.status == status) return info.text;
    return "";
}

std::string statusText(const FitResult& result) {
    std::string text(statusText(result.status));
    if (result.status == FitStatus::Refused && !result.refusal.empty()) text += ": " + result.refusal;
    return text;
}

FitResult unfittedResult(const FitSettings& settings, FitStatus status, std::string refusal) {
    FitResult result;
    result.status = status;
    result.refusal = std::move(refusal);
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        result.parameters.*kParameterTable[k].member = kNaN;
        result.estimates[k] = {kNaN, kNaN, settings.free[k], false, true};
        if (settings.free[k]) result.freeIndices.push_back(static_cast<int>(k));
    }
    result.covariance.assign(result.freeIndices.size() * result.freeIndices.size(), kNaN);
    result.correlation = result.covariance;
    result.rmseReflectance = result.rmseTransmittance = result.cost = kNaN;
    result.surfaceReflectance = {kNaN, kNaN, settings.surface.free, false, true};
    return result;
}

LeafSpectra fittedSpectra(const FitResult& result, const CoefficientSpectra& spectra) {
    LeafSpectra leaf = computeLeafSpectra(result.parameters, spectra);
    const double surface = result.surfaceReflectance.value;
    if (std::isfinite(surface))
        for (double& r : leaf.reflectance) r += surface;
    return leaf;
}

struct SpectrumFitter::Impl {
    Impl(const CoefficientSpectra& spectra, FitSettings s, int threads)
        : settings((validateSettings(s), std::move(s))),
          engine(spectra),
          free(freeParametersOf(settings)),
          table(engine, free, kTableEntries, threads) {}

    FitSettings settings;
    BatchEngine engine;
    FreeParameters free;
    StartTable table;
};

SpectrumFitter::SpectrumFitter(const CoefficientSpectra& spectra, FitSettings settings, int threads)
    : impl_(std::make_unique<Impl>(spectra, std::move(settings), threads)) {}

SpectrumFitter::~SpectrumFitter() = default;

const FitSettings& SpectrumFitter::settings() const { return impl_->settings; }

FitResult SpectrumFitter::fit(const MeasuredSpectrum& spectrum) const {
    if (!hasMeasuredValues(spectrum)) return unfittedResult(impl_->settings, FitStatus::NoData);
    const FreeParameters& free = impl_->free;
    FitSamples samples = selectSamples(spectrum, impl_->settings, free.size());
    FitMemory memory;  // this fit's alone
    LeafResiduals residuals(impl_->engine, samples, free, memory, impl_->settings.prior,
                            impl_->settings.contentLimits);

    std::vector<std::vector<double>> starts = impl_->table.bestStarts(samples, kTableStarts);
    starts.push_back(givenStart(free));
    // The given start is screened last; it is finished whether or not it
    // ranks first, so that the basin a refinement from it reaches is always
    // among the candidates.
    std::vector<Refinement> screened;
    int iterations = 0;
    for (std::vector<double>& start : starts) {
        screened.push_back(screen(residuals, memory, free, std::move(start)));
        iterations += screened.back().iterations;
    }
    Refinement given = std::move(screened.back());
    screened.pop_back();
    auto bestScreened = std::min_element(screened.begin(), screened.end(),
                                         [](const Refinement& a, const Refinement& b) { return a.cost < b.cost; });
    std::vector<Refinement> candidates;
    if (bestScreened != screened.end() && std::isfinite(bestScreened->cost))
        candidates.push_back(std::move(*bestScreened));
    if (std::isfinite(given.cost)) candidates.push_back(std::move(given));
    Refinement best;
    best.u = givenStart(free);
    for (Refinement& candidate : candidates) {
        // The second candidate gives up where it reaches the first one's solution.
        const std::vector<double>* known = std::isfinite(best.cost) ? &best.u : nullptr;
        Refinement finished = finish(residuals, memory, free, std::move(candidate), known);
        iterations += finished.iterations;
        if (finished.cost < best.cost) best = std::move(finished);
    }
    FitResult result;
    result.iterations = iterations;
    result.reflectanceSamples = samples.reflectanceCount;
    result.transmittanceSamples = samples.transmittanceCount;
    result.parameters = leafAt(free, best.u.data());
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        result.estimates[k].value = result.parameters.*kParameterTable[k].member;
        result.estimates[k].free = impl_->settings.free[k];
        result.estimates[k].standardError = kNaN;
    }

    result.surfaceReflectance.free = samples.surfaceFree;
    result.surfaceReflectance.standardError = kNaN;
    SolutionJacobian solution;
    solution.weighted = samples.weighted;
    solution.varianceInflation = samples.varianceInflation;
    result.modelErrorIncluded = impl_->settings.modelError.present;
    result.priorIncluded = impl_->settings.prior.present;
    result.varianceInflation = samples.varianceInflation;
    solution.priorRows = static_cast<std::size_t>(residuals.num_residuals()) - samples.samples.size();
    solution.residuals.resize(static_cast<std::size_t>(residuals.num_residuals()));
    solution.jacobian.resize(solution.residuals.size() * free.size());
    memory.keep(std::move(best.at));
    const double* point = best.u.data();
    double* jacobian = solution.jacobian.data();
    bool finite = residuals.Evaluate(&point, solution.residuals.data(), &jacobian);
    result.evaluations = residuals.evaluations();
    result.surfaceReflectance.value = finite ? residuals.surfaceReflectance() : kNaN;
    solution.surfaceInformation = residuals.surfaceInformation();
    solution.surfaceGradient = residuals.surfaceGradient();
    if (!finite) {
        result.status = FitStatus::NotConverged;
        result.rmseReflectance = result.rmseTransmittance = result.cost = kNaN;
        result.freeIndices = free.indices;
        result.covariance.assign(free.size() * free.size(), kNaN);
        result.correlation = result.covariance;
        return result;
    }
    double ssr = 0;
    for (double r : solution.residuals) ssr += r * r;
    result.cost = ssr / 2;
    result.rmseReflectance = rootMeanSquare(samples, residuals.modelValues(), false);
    result.rmseTransmittance = rootMeanSquare(samples, residuals.modelValues(), true);
    addUncertainty(solution, free, best.u, result);
    result.status = statusOf(result, best.converged);
    return result;
}

bool SpectrumFitter::fitAll(std::span<const MeasuredSpectrum> spectra, std::span<FitResult> results,
                            int threads, const std::function<void(std::size_t)>& progress,
                            const std::function<bool()>& stopRequested,
                            const SpectrumRefusalText& refusalText) const {
    // Which spectra are fitted: those with data that the settings take.
    std::vector<char> fittable(spectra.size(), 0);
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        if (!hasMeasuredValues(spectra[k])) {
            results[k] = unfittedResult(impl_->settings, FitStatus::NoData);
            continue;
        }
        try {
            selectSamples(spectra[k], impl_->settings, impl_->free.size());
            fittable[k] = 1;
        } catch (const FitSettingsError& error) {
            if (!refusalText) throw;
            results[k] = unfittedResult(impl_->settings, FitStatus::Refused, refusalText(error));
        }
    }
    return fitInParallel(
        spectra.size(), [&](std::size_t k) { if (fittable[k]) results[k] = fit(spectra[k]); }, threads, progress,
        stopRequested);
}

}  // namespace foliara
