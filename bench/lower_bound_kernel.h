#pragma once
// The work per sample that no implementation of the leaf model can avoid:
// one exponential, three real powers, two square roots and 49 divisions that
// each wait for the one before, over the samples of one spectrum side by side
// in the widest vectors the processor has. A floor to measure the batch
// engine against, not a model: its values mean nothing.

namespace foliara::bench {

// Fills out[0..count) from a[0..count); count a multiple of 8.
void lowerBoundKernel(const double* a, double* out, int count);

}  // namespace foliara::bench
