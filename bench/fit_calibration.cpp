// How well the fit's standard errors describe its errors: random leaves
// inside the ranges (cellDiameter at its default), R and T with Gaussian
// noise, fitted; for each parameter the share of fits whose true value lies
// within +-1.96 standard errors (95% for well-calibrated errors), over the
// fits that gave it a standard error.
//
// The noisy spectra go to the fit engine directly: noise takes values near
// zero below it, which a file reader refuses and clipping would bias.
//
//     foliara-fit-calibration [LEAVES [NOISE [SEED]]]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/noisy_spectra.h"
#include "data/coefficient_spectra.h"
#include "inversion/spectrum_fit.h"
#include "model/batch_engine.h"

using namespace foliara;

int main(int argc, char** argv) {
    const std::size_t leaves = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400;
    const double noise = argc > 2 ? std::strtod(argv[2], nullptr) : 0.005;
    const unsigned long seed = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 9;
    CoefficientSpectra coefficients;
    loadBuiltinSpectra(coefficients);

    std::mt19937_64 random(seed);
    std::vector<LeafParameters> truth(leaves);
    for (LeafParameters& leaf : truth) leaf = bench::randomLeaf(random);
    std::vector<double> model(leaves * kBatchValuesPerLeaf);
    BatchEngine(coefficients).compute(truth, model.data());

    // Leaves whose spectrum has NaN samples (no real root of Rinf) are no
    // leaves a sphere measures: left out and counted.
    std::vector<MeasuredSpectrum> measured;
    std::vector<LeafParameters> kept;
    for (std::size_t k = 0; k < leaves; ++k) {
        const double* values = model.data() + k * kBatchValuesPerLeaf;
        bool finite = true;
        for (std::size_t v = 0; v < kBatchValuesPerLeaf; ++v) finite = finite && std::isfinite(values[v]);
        if (!finite) continue;
        measured.push_back(bench::noisySpectrum(values, noise, random, "leaf " + std::to_string(k)));
        kept.push_back(truth[k]);
    }
    SpectrumFitter fitter(coefficients, FitSettings{});
    std::vector<FitResult> results(measured.size());
    fitter.fitAll(measured, results);

    int statusCount[4] = {};
    for (const FitResult& r : results) ++statusCount[static_cast<int>(r.status)];
    std::printf("leaves %zu, left out for NaN in their spectrum %zu, noise %g, seed %lu\n", leaves,
                leaves - measured.size(), noise, seed);
    std::printf("statuses: converged %d, at bound %d, not converged %d, not identifiable %d\n",
                statusCount[0], statusCount[1], statusCount[2], statusCount[3]);
    std::printf("%-24s %14s %8s %6s %18s %18s %20s\n", "parameter", "inside 1.96 se", "with se", "no se",
                "median se / range", "rms error / range", "inside, converged");
    for (std::size_t p = 1; p < kParameterCount; ++p) {
        const ParameterInfo& info = kParameterTable[p];
        const double width = info.maximum - info.minimum;
        int with = 0, inside = 0, interior = 0, interiorInside = 0;
        double squared = 0;
        std::vector<double> errors;
        for (std::size_t k = 0; k < results.size(); ++k) {
            const ParameterEstimate& e = results[k].estimates[p];
            double error = e.value - kept[k].*info.member;
            squared += error * error;
            if (!std::isfinite(e.standardError)) continue;
            ++with;
            bool covered = std::abs(error) <= 1.96 * e.standardError;
            inside += covered;
            // Fits with no parameter on a bound: no condition on held ones.
            if (results[k].status == FitStatus::Converged) ++interior, interiorInside += covered;
            errors.push_back(e.standardError);
        }
        std::sort(errors.begin(), errors.end());
        double median = errors.empty() ? std::nan("") : errors[errors.size() / 2];
        std::printf("%-24s %14.3f %8d %6d %18.4f %18.4f %14.3f of %3d\n", std::string(info.field).c_str(),
                    with ? double(inside) / with : std::nan(""), with,
                    static_cast<int>(results.size()) - with, median / width,
                    std::sqrt(squared / static_cast<double>(results.size())) / width,
                    interior ? double(interiorInside) / interior : std::nan(""), interior);
    }
    return 0;
}
