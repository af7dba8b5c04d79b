#include "inversion/canopy_fit.h"

#include <ceres/ceres.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "inversion/bounded_solve.h"
#include "inversion/canopy_residuals.h"
#include "inversion/fit_samples.h"
#include "inversion/parallel_fits.h"
#include "inversion/fit_uncertainty.h"
#include "inversion/quasi_random.h"
#include "inversion/solver_options.h"
#include "model/canopy/soil_mix.h"
#include "model/leaf_optics.h"
#include "model/thread_team.h"

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Canopies in the start table: a start within a few hundredths of a range
// width of any canopy in the two or three free dimensions that matter most,
// for some 15 ms of model runs once per set of settings.
constexpr std::size_t kTableEntries = 512;
// Starts screened: the table's best three, and the given values.
constexpr std::size_t kTableStarts = 3;
constexpr int kScreeningIterations = 3;
constexpr int kMaximumIterations = 100;
// A relative change of the cost of 1e-7 is far below any measurement's
// noise, and a noise-free round trip ends on the parameter tolerance.
constexpr StopTolerances kFitStop{.function = 1e-7, .parameter = 1e-7, .gradient = 1e-14};

// One prime a coordinate: as many as a canopy fit can leave free.
constexpr auto kPrimes = firstPrimes<kParameterCount + kCanopyParameterCount>();

struct Bounds {
    std::vector<double> lower, upper;  // unit coordinates
};

Bounds boundsOf(const CanopyFitSettings& settings, const std::vector<CanopyUnknown>& unknowns) {
    Bounds b;
    for (const CanopyUnknown& x : unknowns) {
        ParameterBounds bounds = x.canopy ? settings.canopyBounds[x.index] : settings.leaf.bounds[x.index];
        b.lower.push_back(canopyToUnit(x, bounds.lower));
        b.upper.push_back(canopyToUnit(x, bounds.upper));
    }
    return b;
}

double valueOf(const CanopyFitSettings& settings, const CanopyUnknown& x) {
    return x.canopy ? settings.canopyValues.*kCanopyParameterTable[x.index].member
                    : settings.leaf.values.*kParameterTable[x.index].member;
}

struct Solved {
    std::vector<double> u;
    double cost = std::numeric_limits<double>::infinity();
    bool converged = false;
    int iterations = 0;
};

constexpr int kActiveSetRounds = 4;

// One run of the solver from u, the held parameters constant; with `watch`
// it stops where a parameter settles on a bound (solveWithin).
Solved solveHolding(CanopyResiduals& residuals, const Bounds& bounds, std::vector<double> u,
                    const std::vector<bool>& held, int iterations, bool watch) {
    ceres::Solver::Options options = levenbergMarquardtOptions(ceres::DENSE_NORMAL_CHOLESKY, iterations, kFitStop);
    // No projected line search after a step that a bound cut short: each of
    // its trials costs a Jacobian.
    options.max_num_line_search_step_size_iterations = 0;
    SolverRun run = solveWithin(residuals, {bounds.lower, bounds.upper}, u, held, options, watch);
    Solved solved;
    solved.iterations = run.iterations;
    solved.converged = run.termination == ceres::CONVERGENCE || run.termination == ceres::USER_SUCCESS;
    solved.cost = run.cost;
    solved.u = std::move(u);
    return solved;
}

Solved solve(CanopyResiduals& residuals, const Bounds& bounds, std::vector<double> u, int iterations) {
    const std::vector<bool> none(u.size(), false);
    return solveHolding(residuals, bounds, std::move(u), none, iterations, false);
}

// The refinement to the end: a parameter that settles on a bound is held
// there while the others converge, round after round until no new one does.
Solved finish(CanopyResiduals& residuals, const Bounds& bounds, std::vector<double> u) {
    std::vector<bool> held(u.size(), false);
    Solved result;
    result.u = std::move(u);
    int used = 0;
    for (int round = 0; round < kActiveSetRounds && used < kMaximumIterations; ++round) {
        Solved run = solveHolding(residuals, bounds, result.u, held, kMaximumIterations - used, true);
        used += run.iterations;
        run.iterations = used;
        result = std::move(run);
        if (!std::isfinite(result.cost)) return result;
        bool holding = false;
        for (std::size_t j = 0; j < result.u.size(); ++j)
            if (!held[j] && onBound({bounds.lower, bounds.upper}, result.u, j)) held[j] = holding = true;
        if (!holding) return result;
    }
    return result;
}

FitStatus statusOf(const CanopyFitResult& result, bool converged) {
    if (!converged) return FitStatus::NotConverged;
    bool atBound = false;
    for (std::size_t j = 0; j < result.unknowns.size(); ++j) {
        const CanopyUnknown& x = result.unknowns[j];
        const ParameterEstimate& e = x.canopy ? result.canopyEstimates[x.index] : result.leafEstimates[x.index];
        if (!e.identifiable) return FitStatus::NotIdentifiable;
        atBound = atBound || e.atBound;
    }
    return atBound ? FitStatus::AtBound : FitStatus::Converged;
}

}  // namespace

CanopyFitResult unfittedCanopyResult(const std::vector<CanopyUnknown>& unknowns, FitStatus status,
                                     std::string refusal) {
    CanopyFitResult result;
    result.status = status;
    result.refusal = std::move(refusal);
    result.unknowns = unknowns;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        result.leaf.*kParameterTable[k].member = kNaN;
        result.leafEstimates[k] = {kNaN, kNaN, false, false, true};
    }
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) {
        result.canopy.*kCanopyParameterTable[k].member = kNaN;
        result.canopyEstimates[k] = {kNaN, kNaN, false, false, true};
    }
    for (const CanopyUnknown& x : unknowns) (x.canopy ? result.canopyEstimates[x.index] : result.leafEstimates[x.index]).free = true;
    result.canopyChlorophyll = result.canopyWater = {kNaN, kNaN, true, false, true};
    result.covariance.assign(unknowns.size() * unknowns.size(), kNaN);
    result.rmse = result.cost = kNaN;
    return result;
}

namespace {

// The product of a leaf content c and the leaf area index L, and its
// standard error by the first-order propagation of their covariance:
// var(cL) = L^2 var(c) + c^2 var(L) + 2 c L cov(c, L). A fixed factor has
// no variance; a free one that is not determined leaves no number.
ParameterEstimate canopyContent(const CanopyFitResult& r, std::size_t leafIndex) {
    constexpr std::size_t laiIndex = 0;
    static_assert(kCanopyParameterTable[laiIndex].member == &CanopyParameters::leafAreaIndex);
    double c = r.leaf.*kParameterTable[leafIndex].member, L = r.canopy.leafAreaIndex;
    ParameterEstimate e{c * L, 0, false, false, true};
    std::size_t p = r.unknowns.size(), ic = p, iL = p;
    for (std::size_t j = 0; j < p; ++j) {
        if (r.unknowns[j] == CanopyUnknown{false, leafIndex}) ic = j;
        if (r.unknowns[j] == CanopyUnknown{true, laiIndex}) iL = j;
    }
    e.free = ic < p || iL < p;
    double variance = 0;
    if (ic < p) variance += L * L * r.covariance[ic * p + ic];
    if (iL < p) variance += c * c * r.covariance[iL * p + iL];
    if (ic < p && iL < p) variance += 2 * c * L * r.covariance[ic * p + iL];
    e.standardError = e.free ? (variance >= 0 ? std::sqrt(variance) : kNaN) : kNaN;
    e.identifiable = !std::isnan(e.standardError) || !e.free;
    return e;
}

}  // namespace

std::string_view unknownName(const CanopyUnknown& x) {
    return x.canopy ? kCanopyParameterTable[x.index].field : kParameterTable[x.index].field;
}

struct CanopyFitter::Impl {
    Impl(const CoefficientSpectra& s, CanopyFitSettings fitSettings, int threads)
        : spectra(s), settings((validateCanopySettings(fitSettings), std::move(fitSettings))),
          unknowns(canopyUnknowns(settings)), bounds(boundsOf(settings, unknowns)) {
        buildTable(threads);
    }

    // The table's canopies spread over the free parameters' valid ranges
    // within their bounds, and each one's reading on the whole grid.
    void buildTable(int threads) {
        const std::size_t p = unknowns.size();
        std::vector<double> points(kTableEntries * p);
        for (std::size_t e = 0; e < kTableEntries; ++e)
            for (std::size_t j = 0; j < p; ++j) {
                double lo = std::max(bounds.lower[j], 0.0), hi = std::min(bounds.upper[j], 1.0);
                if (!(lo <= hi)) lo = hi = std::clamp(0.5, bounds.lower[j], bounds.upper[j]);
                points[e * p + j] = lo + (hi - lo) * radicalInverse(e + 1, kPrimes[j]);
            }
        std::vector<float> readings(kTableEntries * kSampleCount, std::numeric_limits<float>::quiet_NaN());
        const int team = startableTeam(threads, kTableEntries);
        const auto count = static_cast<std::ptrdiff_t>(kTableEntries);
#pragma omp parallel for num_threads(team) schedule(static)
        for (std::ptrdiff_t e = 0; e < count; ++e) {
            auto entry = static_cast<std::size_t>(e);
            LeafAndCanopy at = leafAndCanopyAt(settings, unknowns, points.data() + entry * p);
            if (canopyRefusal(at.canopy, settings.model)) continue;
            LeafSpectra leaf = computeLeafSpectra(at.leaf, spectra);
            SampleArray soil = mixedSoil(settings.drySoil, settings.wetSoil, at.canopy.soilBrightness, at.canopy.soilMoisture);
            CanopyView view = canopyView(at.canopy, settings.model);
            for (int i = 0; i < kSampleCount; ++i) {
                auto s = static_cast<std::size_t>(i);
                CanopyAtWavelength w = canopyAtWavelength(view, leaf.reflectance[s], leaf.transmittance[s], soil[s]);
                readings[entry * kSampleCount + s] = static_cast<float>(canopyReading(view, w.over, settings.reading));
            }
        }
        tablePoints = std::move(points);
        tableReadings = std::move(readings);
    }

    // The table's readings in a band set's bands, entry-major: computed once
    // per band set and kept for the next spectra of the same bands.
    std::shared_ptr<const std::vector<float>> bandReadings(const std::shared_ptr<const BandSet>& bands) const {
        std::lock_guard<std::mutex> lock(bandMutex);
        for (const auto& [set, readings] : bandCache)
            if (set == bands) return readings;
        auto readings = std::make_shared<std::vector<float>>(kTableEntries * bands->size());
        std::vector<double> grid(kSampleCount);
        for (std::size_t e = 0; e < kTableEntries; ++e) {
            for (int i = 0; i < kSampleCount; ++i)
                grid[static_cast<std::size_t>(i)] = tableReadings[e * kSampleCount + static_cast<std::size_t>(i)];
            bands->apply(grid.data(), readings->data() + e * bands->size());
        }
        bandCache.emplace_back(bands, readings);
        return readings;
    }

    // The given values, then the table's entries that match the samples best.
    std::vector<std::vector<double>> starts(const FitSamples& samples) const {
        const std::size_t p = unknowns.size(), b = samples.bands->size();
        std::shared_ptr<const std::vector<float>> readings = bandReadings(samples.bands);
        std::vector<std::pair<double, std::size_t>> misfits;
        for (std::size_t e = 0; e < kTableEntries; ++e) {
            const float* reading = readings->data() + e * b;
            double sum = 0;
            for (const FitSample& s : samples.samples) {
                double d = (reading[static_cast<std::size_t>(s.band)] - s.measured) * s.weight;
                sum += d * d;
            }
            if (std::isfinite(sum)) misfits.emplace_back(sum, e);
        }
        std::size_t keep = std::min(kTableStarts, misfits.size());
        std::partial_sort(misfits.begin(), misfits.begin() + static_cast<std::ptrdiff_t>(keep), misfits.end());
        std::vector<std::vector<double>> out;
        std::vector<double> given(p);
        for (std::size_t j = 0; j < p; ++j)
            given[j] = std::clamp(canopyToUnit(unknowns[j], valueOf(settings, unknowns[j])), bounds.lower[j], bounds.upper[j]);
        out.push_back(std::move(given));
        for (std::size_t k = 0; k < keep; ++k) {
            const double* point = tablePoints.data() + misfits[k].second * p;
            out.emplace_back(point, point + p);
        }
        return out;
    }

    const CoefficientSpectra& spectra;
    CanopyFitSettings settings;
    std::vector<CanopyUnknown> unknowns;
    Bounds bounds;
    std::vector<double> tablePoints;    // entry-major, unit coordinates
    std::vector<float> tableReadings;   // entry-major, the grid's 421 samples
    mutable std::mutex bandMutex;
    mutable std::vector<std::pair<std::shared_ptr<const BandSet>, std::shared_ptr<const std::vector<float>>>> bandCache;
};

CanopyFitter::CanopyFitter(const CoefficientSpectra& spectra, CanopyFitSettings settings, int threads)
    : impl_(std::make_unique<Impl>(spectra, std::move(settings), threads)) {}

CanopyFitter::~CanopyFitter() = default;

const CanopyFitSettings& CanopyFitter::settings() const { return impl_->settings; }

static CanopyFitResult fitUnder(const CanopyFitter::Impl& m, const CanopyFitSettings& settings,
                                const MeasuredSpectrum& spectrum);

CanopyFitResult CanopyFitter::fit(const MeasuredSpectrum& spectrum) const { return fitUnder(*impl_, impl_->settings, spectrum); }

CanopyFitResult CanopyFitter::fit(const MeasuredSpectrum& spectrum, const SunAndView& geometry) const {
    CanopyFitSettings settings = impl_->settings;
    for (auto [member, value] : {std::pair{&CanopyParameters::solarZenith, geometry.solarZenith},
                                 {&CanopyParameters::viewZenith, geometry.viewZenith},
                                 {&CanopyParameters::relativeAzimuth, geometry.relativeAzimuth}}) {
        std::size_t k = 0;
        while (kCanopyParameterTable[k].member != member) ++k;
        // The front ends refuse per-pixel angles for a free one.
        if (settings.canopyFree[k]) throw std::logic_error("a canopy fit under given angles with a free angle");
        settings.canopyValues.*member = value;
    }
    if (std::optional<CanopyRefusal> refused = canopyRefusal(settings.canopyValues, settings.model))
        throw CanopyModelError(*refused);
    return fitUnder(*impl_, settings, spectrum);
}

// The fit under `settings`, this fitter's but for the geometry.
static CanopyFitResult fitUnder(const CanopyFitter::Impl& m, const CanopyFitSettings& settings,
                                const MeasuredSpectrum& spectrum) {
    if (!hasMeasuredValues(spectrum)) return unfittedCanopyResult(m.unknowns, FitStatus::NoData);
    const std::size_t p = m.unknowns.size();
    FitSamples samples = selectSamples(spectrum, settings.leaf, p);
    CanopyResiduals residuals(m.spectra, settings, m.unknowns, samples);

    // Each start a few steps, the best of them to the end.
    Solved best;
    int iterations = 0;
    for (std::vector<double>& start : m.starts(samples)) {
        Solved screened = solve(residuals, m.bounds, std::move(start), kScreeningIterations);
        iterations += screened.iterations;
        if (screened.cost < best.cost) best = std::move(screened);
    }
    if (std::isfinite(best.cost)) {
        Solved finished = finish(residuals, m.bounds, best.u);
        iterations += finished.iterations;
        if (finished.cost <= best.cost || !best.converged) best = std::move(finished);
    }

    CanopyFitResult result = unfittedCanopyResult(m.unknowns, FitStatus::NotConverged);
    result.iterations = iterations;
    result.samples = static_cast<int>(samples.samples.size());
    if (best.u.empty()) return result;
    LeafAndCanopy at = leafAndCanopyAt(settings, m.unknowns, best.u.data());
    result.leaf = at.leaf;
    result.canopy = at.canopy;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        result.leafEstimates[k].value = result.leaf.*kParameterTable[k].member;
        result.leafEstimates[k].standardError = kNaN;
    }
    for (std::size_t k = 0; k < kCanopyParameterCount; ++k) {
        result.canopyEstimates[k].value = result.canopy.*kCanopyParameterTable[k].member;
        result.canopyEstimates[k].standardError = kNaN;
    }

    SolutionJacobian solution;
    solution.weighted = samples.weighted;
    solution.residuals.resize(samples.samples.size());
    solution.jacobian.resize(solution.residuals.size() * p);
    const double* point = best.u.data();
    double* jacobian = solution.jacobian.data();
    bool finite = residuals.Evaluate(&point, solution.residuals.data(), &jacobian);
    result.evaluations = residuals.evaluations();
    if (!finite) return result;
    double ssr = 0, squares = 0;
    for (std::size_t k = 0; k < samples.samples.size(); ++k) {
        ssr += solution.residuals[k] * solution.residuals[k];
        double d = residuals.modelValues()[k] - samples.samples[k].measured;
        squares += d * d;
    }
    result.cost = ssr / 2;
    result.rmse = std::sqrt(squares / static_cast<double>(samples.samples.size()));

    // A parameter on a bound still counts in the others' covariance: a soil
    // that a dense canopy hides ends on a bound of its brightness, and held
    // there it would shrink the leaf area index's error to that of a known
    // soil. Its own error is no number.
    CoordinateUncertainty c = coordinateUncertainty(solution, m.bounds.lower, m.bounds.upper, best.u, false);
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = 0; b < p; ++b)
            result.covariance[a * p + b] =
                c.covariance[a * p + b] * (canopyUnitScale(m.unknowns[a]) * canopyUnitScale(m.unknowns[b]));
    for (std::size_t j : c.toHold) result.parametersToHold.push_back(m.unknowns[j]);
    for (std::size_t j = 0; j < p; ++j) {
        const CanopyUnknown& x = m.unknowns[j];
        ParameterEstimate& e = x.canopy ? result.canopyEstimates[x.index] : result.leafEstimates[x.index];
        e.atBound = c.atBound[j];
        e.identifiable = c.atBound[j] || c.identifiable[j];
        double variance = result.covariance[j * p + j];
        e.standardError = variance >= 0 && !e.atBound ? std::sqrt(variance) : kNaN;
    }
    static_assert(kParameterTable[3].member == &LeafParameters::chlorophyllContent &&
                  kParameterTable[4].member == &LeafParameters::waterContent);
    result.canopyChlorophyll = canopyContent(result, 3);
    result.canopyWater = canopyContent(result, 4);
    result.status = statusOf(result, best.converged);
    return result;
}

bool CanopyFitter::fitAll(std::span<const MeasuredSpectrum> spectra, std::span<CanopyFitResult> results, int threads,
                          const std::function<void(std::size_t)>& progress,
                          const std::function<bool()>& stopRequested,
                          const SpectrumRefusalText& refusalText) const {
    const Impl& m = *impl_;
    std::vector<char> fittable(spectra.size(), 0);
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        if (!hasMeasuredValues(spectra[k])) {
            results[k] = unfittedCanopyResult(m.unknowns, FitStatus::NoData);
            continue;
        }
        try {
            selectSamples(spectra[k], m.settings.leaf, m.unknowns.size());
            fittable[k] = 1;
        } catch (const FitSettingsError& error) {
            if (!refusalText) throw;
            results[k] = unfittedCanopyResult(m.unknowns, FitStatus::Refused, refusalText(error));
        }
    }
    return fitInParallel(
        spectra.size(), [&](std::size_t k) { if (fittable[k]) results[k] = fit(spectra[k]); }, threads, progress,
        stopRequested);
}

}  // namespace foliara
