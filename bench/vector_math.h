#pragma once
// Declares that the C library's exp and pow have vector variants, which
// glibc's vector math library provides (_ZGVbN2v_exp, _ZGVdN4v_exp, ...).
// glibc declares them itself only under -ffast-math, which the model never
// uses. For the lower-bound kernel: the floor it sets takes both functions
// at vector speed.

#include <cmath>

extern "C" {
#pragma omp declare simd notinbranch
double exp(double) noexcept;
#pragma omp declare simd notinbranch
double pow(double, double) noexcept;
}
