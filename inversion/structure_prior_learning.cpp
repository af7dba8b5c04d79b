/*
 * Each leaf is fitted on a team of threads into its own slot, and the slots are then reduced in
 * leaf order on the calling thread to a mean and a sample covariance. A leaf that fails leaves its
 * slot empty, so the reduction sees usable leaves only. The prior is marked present last, once its
 * covariance has passed a Cholesky test; the earlier returns still report how many leaves were
 * usable.
 */
#include "inversion/structure_prior_learning.h"

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "inversion/spectrum_fit.h"
#include "model/thread_team.h"
#include "model/waiting_team.h"

namespace foliara {
namespace {

constexpr std::size_t kTerms = kStructureTermCount;
using Terms = std::array<double, kTerms>;

FitSettings leafFitSettings(const MeasuredLeaf& leaf, FitSettings settings) {
    settings.bounds = physicalDomains();
    settings.prior = {};
    // A parameter the caller already holds fixed keeps that value, even where the leaf has a
    // measurement of it.
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (leaf.isMeasured(k) && settings.free[k]) settings.setFixed(k, leaf.measured[k]);
    return settings;
}

// The leaf's structure terms as fitted with its contents held, or nothing
// where it could not be fitted.
std::optional<Terms> fittedTerms(const MeasuredLeaf& leaf, const CoefficientSpectra& spectra,
                                 const FitSettings& fit) {
    try {
        const SpectrumFitter fitter(spectra, leafFitSettings(leaf, fit), 1);
        const FitResult result = fitter.fit(leaf.spectrum);
        if (!fitted(result) || result.status == FitStatus::NotConverged) return std::nullopt;
        Terms terms{};
        for (std::size_t t = 0; t < kTerms; ++t) {
            terms[t] = structureTermValue(kStructureTerms[t], result.parameters.*kStructureTerms[t].member);
            // One NaN or infinity would spread through the sums into the shared mean, so the whole
            // leaf is dropped.
            if (!std::isfinite(terms[t])) return std::nullopt;
        }
        return terms;
    } catch (const FitSettingsError&) {
        return std::nullopt;  // a leaf these settings cannot fit says nothing of the others
    }
}

}  // namespace

LearnedStructurePrior learnStructurePrior(std::span<const MeasuredLeaf> leaves, const CoefficientSpectra& spectra,
                                          const FitSettings& fit, double weight, int threads) {
    std::vector<std::optional<Terms>> terms(leaves.size());
    runBesideWaitingTeam(startableTeam(threads, leaves.size()), [&](WaitingTeam& team) {
        // Tasks write to separate slots, so they need no lock and their finishing order cannot
        // change the sums below.
        team.forEach(leaves.size(), 1, [&](std::size_t l) { terms[l] = fittedTerms(leaves[l], spectra, fit); });
    });
    std::vector<Terms> used;
    for (const auto& t : terms)
        if (t) used.push_back(*t);
    LearnedStructurePrior learned;
    learned.leaves = used.size();
    // The covariance of n leaves has rank at most n - 1, so fewer than kTerms + 1 leaves cannot
    // make it invertible; one more is asked for. With three terms, four leaves return here and
    // five go on.
    if (used.size() < kTerms + 2) return learned;
    const auto n = static_cast<double>(used.size());
    StructurePrior& prior = learned.prior;
    for (const Terms& t : used)
        for (std::size_t a = 0; a < kTerms; ++a) prior.mean[a] += t[a] / n;
    for (const Terms& t : used)
        for (std::size_t a = 0; a < kTerms; ++a)
            for (std::size_t b = 0; b < kTerms; ++b)
                prior.covariance[a * kTerms + b] += (t[a] - prior.mean[a]) * (t[b] - prior.mean[b]) / (n - 1);
    constexpr auto m = static_cast<Eigen::Index>(kTerms);
    Eigen::Map<const Eigen::Matrix<double, m, m, Eigen::RowMajor>> covariance(prior.covariance.data());
    // StructurePriorRows throws on a covariance that fails this same factorisation.
    if (Eigen::LLT<Eigen::Matrix<double, m, m>>(covariance).info() != Eigen::Success) return learned;
    prior.weight = weight;
    prior.present = true;
    return learned;
}

}  // namespace foliara
