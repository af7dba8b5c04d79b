#include "model/leaf_optics.h"

#include <cassert>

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
    assert(i >= 0 && i < kSampleCount);
    double a = cellAbsorption(parameters, spectra, i);
    const InterfaceReflectance& interface = interfaceReflectance(i);
    return leafOpticsOfCell(a, parameters.airSpaceDeterminant, parameters.leafThickness,
                            interface.external, interface.internal);
}

LeafSpectra computeLeafSpectra(const LeafParameters& parameters, const CoefficientSpectra& spectra) {
    LeafSpectra result;
    for (int i = 0; i < kSampleCount; ++i) {
        LeafOptics optics = computeLeafOptics(parameters, spectra, i);
        result.wavelength[i] = wavelengthOf(i);
        result.infiniteReflectance[i] = optics.infiniteReflectance;
        result.reflectance[i] = optics.reflectance;
        result.transmittance[i] = optics.transmittance;
    }
    return result;
}

}  // namespace foliara
