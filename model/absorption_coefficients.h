#pragma once
// The five specific-absorption spectra, one coefficient per sample and per
// unit of the parameter that weights it.

#include "model/wavelength_grid.h"

namespace foliara {

struct CoefficientSpectra {
    SampleArray pigment{};  // chlorophylls and carotenoids, weighted by chlorophyllContent
    SampleArray water{};    // weighted by waterContent
    SampleArray ligcell{};  // lignin and cellulose, weighted by ligninCelluloseContent
    SampleArray protein{};  // weighted by nitrogenContent
    SampleArray albino{};   // albino leaf matter ("trace element"), weighted by albinoAbsorption
};

}  // namespace foliara
