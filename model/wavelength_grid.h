#pragma once
// The spectral grid: 421 samples, sample i standing for 400 + 5*i nm.
// Every per-sample array has 500 slots so that a coefficient file of up to
// 500 numbers fits; slots 421..499 are spare room that no computation reads.

#include <array>

namespace foliara {

inline constexpr int kSampleCount = 421;     // samples 0..420, 400..2500 nm
inline constexpr int kSlotCount = 500;       // capacity of every per-sample array
inline constexpr int kFirstWavelength = 400; // nm, sample 0
inline constexpr int kWavelengthStep = 5;    // nm per sample

using SampleArray = std::array<double, kSlotCount>;

constexpr int wavelengthOf(int sample) { return kFirstWavelength + kWavelengthStep * sample; }

}  // namespace foliara
