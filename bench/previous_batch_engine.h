#pragma once
// The batch engine as it was before the vector powers: glibc's scalar pow,
// and a fixed-point test with short-circuit operators that keeps the stack
// loop scalar. Kept for the benchmarks only, to measure the engine against
// in the same run; it gives what the model gave then.

#include <memory>
#include <span>

#include "model/absorption_coefficients.h"
#include "model/leaf_parameters.h"

namespace foliara::bench {

class PreviousBatchEngine {
public:
    explicit PreviousBatchEngine(const CoefficientSpectra& spectra);
    ~PreviousBatchEngine();
    PreviousBatchEngine(const PreviousBatchEngine&) = delete;
    PreviousBatchEngine& operator=(const PreviousBatchEngine&) = delete;

    // As BatchEngine::compute.
    void compute(std::span<const LeafParameters> leaves, double* results, int threads) const;

    struct SampleTables;

private:
    std::unique_ptr<SampleTables> tables_;
};

}  // namespace foliara::bench
