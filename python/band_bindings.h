#pragma once
// foliara.BandSet, foliara.bands() and the band arguments of simulate,
// simulate_batch, fit and fit_batch: bands= (a shipped sensor, a file of
// bands or a BandSet) read by the settings layer as --bands is, and
// wavelength= with fwhm= for Gaussian bands at given centres.

#include <pybind11/pybind11.h>

#include <memory>

#include "model/band_set.h"

namespace foliara {

// What foliara.BandSet holds: one set, shared with the fits made in it.
struct PyBandSet {
    std::shared_ptr<const BandSet> set;
};

// The set of bands= (None: null), through the settings layer.
std::shared_ptr<const BandSet> bandsArgument(const pybind11::object& bands);

// The bands a leaf is simulated in: bands=, or wavelength= (centres, nm)
// with fwhm= (one width or one a centre) for Gaussian bands, wavelength=
// alone for point samples; null for none. Raises ValueError for fwhm=
// without wavelength= and for bands= with either.
std::shared_ptr<const BandSet> simulatedBands(const pybind11::object& bands, const pybind11::object& wavelength,
                                              const pybind11::object& fwhm);

// {"band": names, "center_nm": centres, "fwhm_nm": widths} of a set.
pybind11::dict bandDict(const BandSet& set);


}  // namespace foliara
