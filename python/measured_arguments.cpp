/*
 * Turns the Python arguments of the fits into measured spectra, in two stages. measuredArguments
 * settles the options, the widths and the wavelengths from wavelength=, bands= and fwhm=, and
 * readBatchSpectra then reads the rows of the value arrays against them. Where the wavelengths
 * come from a band set, they are sorted by centre, so the values and their sigmas have to go
 * through reorder with the same order before they are read. An empty order stands for values that
 * already match their wavelengths.
 */
#include "python/measured_arguments.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "settings/measured_bands_from.h"
#include "python/option_keywords.h"
#include "settings/option_values.h"
#include "text/number_text.h"

namespace py = pybind11;

namespace foliara {
namespace {

// Judged by numpy's dimensions, not by length: 10 has none and is one width for all, while [10]
// has one and counts as a width per wavelength.
bool isScalar(const py::object& value) { return py::array(value).ndim() == 0; }

// One width a wavelength makes the same Gaussian bands in every spectrum of a
// batch: made once, they spare each row its own band set, the larger part of
// a row's reading. Nothing where a width is no positive number or a band is
// refused at the grid's ends: each row then reads its widths itself, and
// names what it refuses.
std::shared_ptr<const BandSet> sharedGaussianBands(const Array& wavelength, const std::optional<Array>& widths) {
    if (!widths || widths->ndim() != 1 || widths->size() != wavelength.size()) return nullptr;
    std::vector<BandCentre> centres;
    for (py::ssize_t k = 0; k < wavelength.size(); ++k) {
        const double nm = wavelength.data()[k], fwhm = widths->data()[k];
        if (!std::isfinite(nm) || !std::isfinite(fwhm) || !(fwhm > 0)) return nullptr;
        centres.push_back({shortestText(nm), nm, fwhm});
    }
    try {
        // The set serves every row only if it is complete; a single refused band sends all rows
        // back to reading their own widths.
        BandSet set = gaussianBandSet(centres, "fwhm");
        if (!set.refused.empty()) return nullptr;
        return std::make_shared<const BandSet>(std::move(set));
    } catch (const BandSetError&) {
        return nullptr;
    }
}

}  // namespace

// Array is C-ordered and of doubles, which lets spanOf hand out plain ranges. A list, integers or
// a strided view are converted into a new array first.
std::optional<Array> arrayOf(const py::object& values) {
    if (values.is_none()) return std::nullopt;
    return values.cast<Array>();
}

// The span borrows the array's memory, so the array has to outlive it. With shape (3, 421), row 2
// starts at value 842 and is 421 long; an absent array gives an empty span.
std::span<const double> spanOf(const std::optional<Array>& array, py::ssize_t row) {
    if (!array) return {};
    if (row < 0) return {array->data(), static_cast<std::size_t>(array->size())};
    auto bands = static_cast<std::size_t>(array->shape(1));
    return {array->data() + static_cast<std::size_t>(row) * bands, bands};
}

SpectrumReadOptions readOptions(bool percent) { return {percent, "percent=True"}; }

MeasuredArguments measuredArguments(const py::object& wavelength, const py::object& bands, const py::object& fwhm,
                                    bool percent, py::ssize_t values) {
    MeasuredArguments measured{readOptions(percent), std::nullopt, Array(), {}};
    // An array of widths stays out of the option record, since the settings layer takes fwhm as
    // one number.
    const bool perWavelength = !fwhm.is_none() && !isScalar(fwhm);
    if (perWavelength) {
        if (!bands.is_none()) throw OptionError(Option::Fwhm, OptionRule::BandsWithWidths, "", "");
        measured.widths = fwhm.cast<Array>();
    }
    // The conversion to a Python float lets an int, a numpy scalar or an array without dimensions
    // reach recordOf as the same kind of value; None is left out of the record there.
    const py::object width = perWavelength || fwhm.is_none() ? py::object(py::none()) : py::object(py::float_(fwhm));
    const MeasuredBands given = measuredBandsFrom(recordOf({{Option::Bands, bands}, {Option::Fwhm, width}}));
    measured.options.fwhm = given.fwhm;
    measured.options.bands = given.bands;
    // Given wavelengths end the work here with order still empty, so reorder will leave the values
    // as they came.
    if (!wavelength.is_none()) {
        measured.wavelength = wavelength.cast<Array>();
        return measured;
    }
    if (!given.bands)
        throw py::value_error("wavelength is None: give the measured wavelengths, or bands= with one value a band");
    const BandSet& set = *given.bands;
    if (values != static_cast<py::ssize_t>(set.size()))
        throw py::value_error("the spectra have " + std::to_string(values) + " values for the " +
                              std::to_string(set.size()) + " bands of " + set.source +
                              ": with wavelength=None, one value a band in the set's order (or give their wavelengths)");
    // order holds positions in the set: centres 800, 550 and 670 give 1, 2, 0 and the wavelengths
    // 550, 670, 800. The stable sort keeps bands of equal centre in the set's order.
    measured.order.resize(set.size());
    std::iota(measured.order.begin(), measured.order.end(), std::size_t{0});
    std::stable_sort(measured.order.begin(), measured.order.end(),
                     [&](std::size_t a, std::size_t b) { return set.bands[a].centerNm < set.bands[b].centerNm; });
    measured.wavelength = Array(static_cast<py::ssize_t>(set.size()));
    for (std::size_t k = 0; k < set.size(); ++k) measured.wavelength.mutable_data()[k] = set.bands[measured.order[k]].centerNm;
    return measured;
}

void reorder(std::optional<Array>& values, const std::vector<std::size_t>& order) {
    if (!values || order.empty()) return;
    const py::ssize_t n = values->shape(values->ndim() - 1);
    if (n != static_cast<py::ssize_t>(order.size())) return;  // refused by the reader, naming its length
    // The sorted values go into a new array because the given one may share its memory with the
    // caller's numpy array.
    Array sorted(std::vector<py::ssize_t>(values->shape(), values->shape() + values->ndim()));
    for (py::ssize_t row = 0; row < values->size() / std::max<py::ssize_t>(n, 1); ++row)
        for (std::size_t k = 0; k < order.size(); ++k)
            sorted.mutable_data()[row * n + static_cast<py::ssize_t>(k)] = values->data()[row * n + static_cast<py::ssize_t>(order[k])];
    values = std::move(sorted);
}

// Zero where no array has an axis; measuredArguments compares the number with the size of the band
// set.
py::ssize_t valuesPerSpectrum(std::initializer_list<const std::optional<Array>*> arrays) {
    for (const auto* a : arrays)
        if (*a && (*a)->ndim() >= 1) return (*a)->shape((*a)->ndim() - 1);
    return 0;
}

// Indexes a Python object and so needs the GIL; the batch reader takes finished strings instead.
std::string spectrumName(const py::object& names, long long first, py::ssize_t k) {
    if (!names.is_none()) return py::str(names[py::int_(k)]).cast<std::string>();
    return "spectrum " + std::to_string(first + static_cast<long long>(k));
}

bool readBatchSpectra(const MeasuredArguments& measured, const BatchArrays& arrays,
                      const std::vector<std::string>& names, std::vector<MeasuredSpectrum>& spectra,
                      std::vector<std::string>& refusals, const std::function<bool()>& signalled) {
    const Array& w = measured.wavelength;
    SpectrumReadOptions options = measured.options;
    options.acceptNoData = true;
    std::span<const double> widths = spanOf(measured.widths);
    // The shared set takes the place of the widths, which are emptied so that a row isn't given
    // both. measuredArguments refuses bands= beside such widths, so no set of the caller's is
    // replaced.
    if (std::shared_ptr<const BandSet> shared = sharedGaussianBands(w, measured.widths)) {
        options.bands = std::move(shared);
        widths = {};
    }
    // spectra, names and refusals run in parallel and need the same length. The try sits inside
    // the loop so that a refused row leaves the others to be read.
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        const auto row = static_cast<py::ssize_t>(k);
        try {
            spectra[k] = spectrumFromArrays({spanOf(w), spanOf(arrays.R, row), spanOf(arrays.T, row),
                                             spanOf(arrays.sigmaR, row), spanOf(arrays.sigmaT, row), widths},
                                            names[k], options);
        } catch (const MeasuredSpectrumError& error) {
            spectra[k].source = names[k];
            refusals[k] = error.what();
        }
        // Reading many spectra takes a while too.
        if (k % 1024 == 1023 && signalled()) return false;
    }
    return true;
}

}  // namespace foliara
