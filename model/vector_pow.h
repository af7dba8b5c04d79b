#pragma once
// base^exponent lane by lane through the C library's vector pow, for the
// single-sample path and the batch engine alike: both call this one function,
// so both run the same variant that the loader picks for the processor, and
// give the same doubles. glibc's vector pow lies within one unit in the last
// place of its scalar pow on the model's powers (one in four differ by that
// unit; tests/vector_pow_test.cpp) and handles NaN, infinities, zero and
// negative bases as the scalar pow does. Its variants for SSE4.1 and for
// AVX2 round fewer than one power in a thousand differently from each other:
// results may differ in their last bits from one processor to another, never
// between the two paths on one.

namespace foliara {

// Whole vectors only: count must be a multiple of this.
inline constexpr int kPowLanes = 4;

// result[i] = base[i]^exponent[i] for i in [0, count); result may be base.
void powLanes(const double* base, const double* exponent, double* result, int count);
// The same with one exponent for every lane: the same doubles as with an
// array that repeats it.
void powLanes(const double* base, double exponent, double* result, int count);

}  // namespace foliara
