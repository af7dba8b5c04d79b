#pragma once
// The five specific-absorption spectra, one coefficient per sample and per
// unit of the parameter that weights it, and the table that pairs them.

#include <array>

#include "model/leaf_parameters.h"
#include "model/wavelength_grid.h"

namespace foliara {

struct CoefficientSpectra {
    SampleArray pigment{};  // chlorophylls and carotenoids, weighted by chlorophyllContent
    SampleArray water{};    // weighted by waterContent
    SampleArray ligcell{};  // lignin and cellulose, weighted by ligninCelluloseContent
    SampleArray protein{};  // weighted by nitrogenContent
    SampleArray albino{};   // albino leaf matter ("trace element"), weighted by albinoAbsorption

    bool operator==(const CoefficientSpectra&) const = default;
};

struct Absorber {
    SampleArray CoefficientSpectra::*spectrum;
    double LeafParameters::*weight;
};

// In the order the cell's absorption adds them up, which fixes the last bits
// of every result.
inline constexpr std::array<Absorber, 5> kAbsorbers{{
    {&CoefficientSpectra::ligcell, &LeafParameters::ligninCelluloseContent},
    {&CoefficientSpectra::pigment, &LeafParameters::chlorophyllContent},
    {&CoefficientSpectra::albino, &LeafParameters::albinoAbsorption},
    {&CoefficientSpectra::protein, &LeafParameters::nitrogenContent},
    {&CoefficientSpectra::water, &LeafParameters::waterContent},
}};
static_assert(sizeof(CoefficientSpectra) == kAbsorbers.size() * sizeof(SampleArray),
              "every spectrum has its absorber");

// Per spectrum, in kAbsorbers order, and per sample: a flag for each coefficient.
using SpectrumMask = std::array<std::array<bool, kSampleCount>, kAbsorbers.size()>;

}  // namespace foliara
