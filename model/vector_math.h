#pragma once
// Declares that the C library's exp and pow have vector variants, which
// glibc's vector math library provides (_ZGVbN2v_exp, _ZGVdN4v_exp, ...).
// glibc declares them itself only under -ffast-math, which the model never
// uses; the variants themselves are accurate to a few units in the last place
// and handle NaN, infinities and overflow as the scalar functions do, so they
// change no result beyond the last bits. Include this in the batch engine
// only: the single-sample path keeps the scalar functions.

#include <cmath>

extern "C" {
#pragma omp declare simd notinbranch
double exp(double) noexcept;
#pragma omp declare simd notinbranch
double pow(double, double) noexcept;
}
