#include "model/vector_pow.h"

#include <cassert>
#include <cmath>

#include "model/vector_clones.h"

// glibc declares its vector variants (_ZGVbN2vv_pow, _ZGVdN4vv_pow) only
// under -ffast-math, which the model never uses; this says they exist.
extern "C" {
#pragma omp declare simd notinbranch
double pow(double, double) noexcept;
}

// The loader picks the clone for the processor for every caller at once. A
// scalar remainder loop would call the scalar pow and so round differently,
// hence whole vectors only.

namespace foliara {

FOLIARA_VECTOR_CLONES
void powLanes(const double* base, const double* exponent, double* result, int count) {
    assert(count % kPowLanes == 0);
    // Blocks of a fixed length: the compiler then neither peels scalar
    // iterations for alignment nor leaves a remainder to the scalar pow.
    for (int start = 0; start < count; start += kPowLanes) {
        const double* b = base + start;
        const double* e = exponent + start;
        double* r = result + start;
#pragma omp simd
        for (int j = 0; j < kPowLanes; ++j) r[j] = std::pow(b[j], e[j]);
    }
}

FOLIARA_VECTOR_CLONES
void powLanes(const double* base, double exponent, double* result, int count) {
    assert(count % kPowLanes == 0);
    for (int start = 0; start < count; start += kPowLanes) {
        const double* b = base + start;
        double* r = result + start;
#pragma omp simd
        for (int j = 0; j < kPowLanes; ++j) r[j] = std::pow(b[j], exponent);
    }
}

}  // namespace foliara
