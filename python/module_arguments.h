#pragma once
// What the functions of the module share: the coefficients argument and the
// dict that simulate returns.

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <string>

#include "data/coefficient_set.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_optics.h"
#include "model/leaf_parameters.h"
#include "model/parameter_row.h"
#include "model/wavelength_grid.h"

namespace foliara {

// The five spectra of a coefficients argument (a mapping of the five names
// to arrays, "calibrated" or a coefficient folder's path), or the built-in
// ones for None. Raises ValueError, and FileNotFoundError for a folder's
// file that cannot be opened.
CoefficientSpectra spectraOf(const pybind11::object& coefficients);

// What a coefficient set brings to a fit beside its spectra: the calibrated
// set's, a folder's (its cell diameter, model error, structure prior and
// bounds; ValueError for one of them refused), or nothing for the built-in
// tables and a mapping of arrays.
SetCalibration calibrationOf(const pybind11::object& coefficients);

// wavelength, infinite_reflectance, reflectance and transmittance of a leaf.
pybind11::dict leafSpectraDict(const LeafParameters& leaf, const CoefficientSpectra& spectra);
pybind11::dict leafSpectraDict(const LeafSpectra& spectrum);

// A parameter's value: a real number (int, float or numpy's), not a bool, a
// string or a complex number, and within a double's range. Raises TypeError
// or ValueError naming it.
double parameterValue(const std::string& name, pybind11::handle value);

// A soil= that names a file (a str or an os.PathLike).
bool isPath(const pybind11::object& value);

// A soil given as an array: 421 reflectances on WAVELENGTHS, or a mapping of
// "wavelength" (nm) and "reflectance", both read as a soil file is.
SampleArray soilOfArray(const pybind11::object& soil);

// A threads argument: None (0, all processors) or an int of 0 and more.
// Raises TypeError or ValueError naming it.
int threadsArgument(pybind11::handle value);

// A parameter table as the module's attributes, each name after prefix (""
// for the leaf's, "CANOPY_"): FIELDS (a tuple in table order), DEFAULTS,
// RANGES (the valid ranges, as tuples), UNITS and LONG_NAMES by field.
template <class Record, std::size_t N>
void addParameterTable(pybind11::module_& module, const std::array<ParameterRow<Record>, N>& table,
                       const std::string& prefix) {
    pybind11::dict defaults, ranges, units, longNames;
    pybind11::list fields;
    for (const ParameterRow<Record>& info : table) {
        pybind11::str name(std::string(info.field));
        defaults[name] = info.defaultValue;
        ranges[name] = pybind11::make_tuple(info.minimum, info.maximum);
        units[name] = pybind11::str(std::string(info.unit));
        longNames[name] = pybind11::str(std::string(info.longName));
        fields.append(name);
    }
    module.attr((prefix + "FIELDS").c_str()) = pybind11::tuple(fields);
    module.attr((prefix + "DEFAULTS").c_str()) = defaults;
    module.attr((prefix + "RANGES").c_str()) = ranges;
    module.attr((prefix + "UNITS").c_str()) = units;
    module.attr((prefix + "LONG_NAMES").c_str()) = longNames;
}

// Adds fit and fit_batch to the module.
void addFitFunctions(pybind11::module_& module);
void addCalibrateFunction(pybind11::module_& module);
void addBandFunctions(pybind11::module_& module);
void addCanopyFunctions(pybind11::module_& module);
void addCanopyFitFunctions(pybind11::module_& module);

}  // namespace foliara
