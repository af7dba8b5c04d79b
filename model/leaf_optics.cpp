/*
 * Takes a leaf from its parameters to its reflectance and transmittance. At one sample, the cell's
 * absorption leads to a unit layer, which is then stacked to the leaf's thickness. The whole-grid
 * function leaves that arithmetic to the batch engine and only sorts the results into named
 * arrays.
 */
#include "model/leaf_optics.h"

#include <cassert>

#include "model/batch_engine.h"
#include "model/cell_optics.h"
#include "model/interface_reflectance.h"
#include "model/leaf_thickness.h"
#include "model/wavelength_grid.h"

namespace foliara {

LeafOptics leafOpticsOfCell(double a, double x, double L, double re, double ri) {
    double t = cellTransmission(a);
    double M = cellEmergence(ri, t);
    double X = airSpaceFactor(x, M);
    double Rinf = solveInfiniteReflectance(M, X, re);
    double rho = layerReflectance(M, X, re);
    double tau = layerTransmittance(rho, Rinf);
    ReflectanceTransmittance leaf = combineLeafThickness(L, rho, tau);
    return {Rinf, leaf.reflectance, leaf.transmittance};
}

LeafOptics computeLeafOptics(const LeafParameters& parameters, const CoefficientSpectra& spectra,
                             int i) {
    // Checked in debug builds only; callers must keep i within 0..420.
    assert(i >= 0 && i < kSampleCount);
    double a = cellAbsorption(parameters, spectra, i);
    const InterfaceReflectance& interface = interfaceReflectance(i);
    return leafOpticsOfCell(a, parameters.airSpaceDeterminant, parameters.leafThickness,
                            interface.external, interface.internal);
}

LeafSpectra computeLeafSpectra(const LeafParameters& parameters, const CoefficientSpectra& spectra) {
    // Through the batch engine, whose steps over all samples side by side give
    // the same doubles as computeLeafOptics at each, many times faster.
    std::array<double, kBatchValuesPerLeaf> values;
    // The engine tabulates its per-sample terms anew on every call, so for many leaves keep one
    // BatchEngine.
    BatchEngine(spectra).computeOnThisThread({&parameters, 1}, values.data());
    LeafSpectra result;
    for (int i = 0; i < kSampleCount; ++i) {
        result.wavelength[i] = wavelengthOf(i);
        // Each quantity is a block of 421: sample 10 has Rinf at 10, R at 431, T at 852.
        result.infiniteReflectance[i] = values[i];
        result.reflectance[i] = values[kSampleCount + i];
        result.transmittance[i] = values[2 * kSampleCount + i];
    }
    return result;
}

}  // namespace foliara
