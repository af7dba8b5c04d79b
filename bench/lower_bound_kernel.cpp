/*
 * Works through the input in blocks of 424 values: the exponentials first, then the chain of 49
 * dependent divisions, then the roots and powers, each in its own loop over the block.
 */
#include "bench/lower_bound_kernel.h"

#include "bench/vector_math.h"
#include "model/vector_clones.h"

namespace foliara::bench {

FOLIARA_VECTOR_CLONES
void lowerBoundKernel(const double* a, double* out, int count) {
    constexpr int kIterations = 49;
    constexpr int kBlock = 424;
    alignas(64) double e[kBlock], r[kBlock];
    for (int start = 0; start < count; start += kBlock) {
        int n = count - start < kBlock ? count - start : kBlock;
#pragma omp simd
        for (int i = 0; i < n; ++i) {
            e[i] = std::exp(-a[start + i]);
            r[i] = 0.5;
        }
        // The rounds form the outer loop because each division needs the r of the round before;
        // within a round the values are independent.
        for (int k = 0; k < kIterations; ++k) {
#pragma omp simd
            for (int i = 0; i < n; ++i) r[i] = e[i] / (r[i] + 1.5);
        }
#pragma omp simd
        for (int i = 0; i < n; ++i) {
            double tau = std::sqrt(r[i] + e[i]);
            double p = std::pow(tau + 1, 0.4) * std::pow(tau, 1.6) * std::pow(e[i] + 1, 0.8);
            out[start + i] = std::sqrt(p + r[i]);
        }
    }
}

}  // namespace foliara::bench
