#pragma once
// What the fits of the module share in reading measured spectra: the arrays
// given, the wavelengths and bands they are in (wavelength=, bands=,
// fwhm=), and a batch of them read row by row.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/measured_spectrum_reader.h"
#include "inversion/fit_settings.h"
#include "python/option_keywords.h"
#include "settings/refusal_text.h"

namespace foliara {

using Array = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

std::optional<Array> arrayOf(const pybind11::object& values);

// The values of an array, or of its row `row` (a 2-D array's).
std::span<const double> spanOf(const std::optional<Array>& array, pybind11::ssize_t row = -1);

SpectrumReadOptions readOptions(bool percent);

// What the measured values are, from bands= and fwhm=: fwhm one width
// through the settings layer, as --fwhm, or one width a wavelength.
struct MeasuredArguments {
    SpectrumReadOptions options;
    std::optional<Array> widths;  // one a wavelength
    Array wavelength;
    // Without wavelengths, the set's bands by increasing centre, as a
    // table's rows come: value k of a spectrum is its value order[k].
    std::vector<std::size_t> order;
};

// wavelength=None with bands= stands for the bands' centres: one value a
// band, in the set's order, `values` of them in each spectrum.
MeasuredArguments measuredArguments(const pybind11::object& wavelength, const pybind11::object& bands,
                                    const pybind11::object& fwhm, bool percent, pybind11::ssize_t values);

// The values of each spectrum (the last axis) in `order`; as given without one.
void reorder(std::optional<Array>& values, const std::vector<std::size_t>& order);

// The values in a spectrum of the arrays given (the last axis of the first one).
pybind11::ssize_t valuesPerSpectrum(std::initializer_list<const std::optional<Array>*> arrays);

// The name of spectrum k of a batch in messages and statuses: names[k]
// where given (a cube's pixels), else "spectrum N", N counted from first.
std::string spectrumName(const pybind11::object& names, long long first, pybind11::ssize_t k);

// The rows of a batch (R, T and their sigmas of shape (spectra, values),
// any of them absent), read without the GIL: spectra[k] is row k, named
// names[k]; a row refused gets its reason in refusals[k] (and only its
// source), a row without data reads as such. Every 1024 rows `signalled`
// is asked, with the GIL; false once it said yes.
struct BatchArrays {
    const std::optional<Array>&R, &T, &sigmaR, &sigmaT;
};
bool readBatchSpectra(const MeasuredArguments& measured, const BatchArrays& arrays,
                      const std::vector<std::string>& names, std::vector<MeasuredSpectrum>& spectra,
                      std::vector<std::string>& refusals, const std::function<bool()>& signalled);

// The rows of a batch read and fitted without the GIL, on `threads`
// threads (0: all cores): results[k] is the fit of row k, by the fitter
// makeFitter() makes once; a row refused gets unfitted(its reason), and
// stops no other. Ctrl-C and other signals are taken between two fits of
// the calling thread, as the interpreter would, and raised.
template <class Result, class MakeFitter, class Unfitted>
void fitBatchRows(const MeasuredArguments& measured, const BatchArrays& arrays, const std::vector<std::string>& names,
                  int threads, std::vector<Result>& results, MakeFitter makeFitter, Unfitted unfitted) {
    const std::function<bool()> signalled = [] {
        pybind11::gil_scoped_acquire locked;
        return PyErr_CheckSignals() != 0;
    };
    bool complete = true;
    {
        // The arrays stay referenced by the caller; their data needs no lock to read.
        pybind11::gil_scoped_release unlocked;
        std::vector<MeasuredSpectrum> spectra(results.size());
        std::vector<std::string> refusals(results.size());
        complete = readBatchSpectra(measured, arrays, names, spectra, refusals, signalled);
        if (complete)
            complete = makeFitter()->fitAll(spectra, results, threads, {}, signalled, [](const FitSettingsError& e) {
                return fitRefusal(e, keywordWords());
            });
        for (std::size_t k = 0; k < refusals.size(); ++k)
            if (!refusals[k].empty()) results[k] = unfitted(refusals[k]);
    }
    if (!complete) throw pybind11::error_already_set();
}

}  // namespace foliara
