#pragma once
// What the functions of the module share: the coefficients argument and the
// dict that simulate returns.

#include <pybind11/pybind11.h>

#include "model/absorption_coefficients.h"
#include "model/leaf_optics.h"
#include "model/leaf_parameters.h"

namespace foliara {

// The five spectra of a coefficients argument (a mapping of the five names
// to arrays), or the built-in ones for None. Raises ValueError.
CoefficientSpectra spectraOf(const pybind11::object& coefficients);

// wavelength, infinite_reflectance, reflectance and transmittance of a leaf.
pybind11::dict leafSpectraDict(const LeafParameters& leaf, const CoefficientSpectra& spectra);
pybind11::dict leafSpectraDict(const LeafSpectra& spectrum);

// A parameter's value: a real number (int, float or numpy's), not a bool, a
// string or a complex number, and within a double's range. Raises TypeError
// or ValueError naming it.
double parameterValue(const std::string& name, pybind11::handle value);

// A threads argument: None (0, all processors) or an int of 0 and more.
// Raises TypeError or ValueError naming it.
int threadsArgument(pybind11::handle value);

// Adds fit and fit_batch to the module.
void addFitFunctions(pybind11::module_& module);
void addCalibrateFunction(pybind11::module_& module);
void addBandFunctions(pybind11::module_& module);
void addCanopyFunctions(pybind11::module_& module);

}  // namespace foliara
