#pragma once
// The spectral grid: 421 samples, sample i standing for 400 + 5*i nm.

#include <array>

namespace foliara {

inline constexpr int kSampleCount = 421;     // samples 0..420, 400..2500 nm
inline constexpr int kFirstWavelength = 400; // nm, sample 0
inline constexpr int kWavelengthStep = 5;    // nm per sample

using SampleArray = std::array<double, kSampleCount>;

constexpr int wavelengthOf(int sample) { return kFirstWavelength + kWavelengthStep * sample; }

}  // namespace foliara
