#pragma once
// One binary for every x86-64 machine: a function marked FOLIARA_VECTOR_CLONES
// is compiled for the base instruction set and for AVX2, and the loader picks
// the one the processor runs, for every caller at once. No fused multiply-add
// is formed either way (-ffp-contract=off), so the arithmetic of both gives
// the same doubles; the powers need not (model/vector_pow.h).

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FOLIARA_VECTOR_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define FOLIARA_VECTOR_CLONES
#endif
