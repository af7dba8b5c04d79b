// foliara.fit and foliara.fit_batch: leaf parameters from measured spectra.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/coefficient_set.h"
#include "data/measured_spectrum_reader.h"
#include "data/unknown_parameter.h"
#include "data/wavelength_window_list.h"
#include "inversion/fit_columns.h"
#include "inversion/fit_refusal_words.h"
#include "inversion/spectrum_fit.h"
#include "python/module_arguments.h"

namespace py = pybind11;

namespace foliara {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::optional<Array> arrayOf(const py::object& values) {
    if (values.is_none()) return std::nullopt;
    return values.cast<Array>();
}

std::span<const double> spanOf(const std::optional<Array>& array, py::ssize_t row = -1) {
    if (!array) return {};
    if (row < 0) return {array->data(), static_cast<std::size_t>(array->size())};
    auto bands = static_cast<std::size_t>(array->shape(1));
    return {array->data() + static_cast<std::size_t>(row) * bands, bands};
}

// The keyword arguments that both functions share.
struct FitArguments {
    py::object free, fixed, exclude;
    bool checkRanges = true;
    bool percent = false;
};

std::size_t parameterIndex(py::handle name, const char* keyword) {
    std::string text = py::str(name).cast<std::string>();
    const ParameterInfo* info = findParameter(text);
    if (!info)
        throw py::value_error(std::string(keyword) + ": " + unknownParameterText(text));
    return static_cast<std::size_t>(info - kParameterTable.data());
}

// The engine's refusal in the words of the keyword arguments.
std::string keywordRefusal(const FitSettingsError& error) {
    const std::string field =
        error.parameter < kParameterCount ? std::string(kParameterTable[error.parameter].field) : "";
    switch (error.rule) {
    case FitRule::NothingFree:
        return "free and fixed leave no parameter free: there is nothing to fit";
    case FitRule::ConfoundedCellDiameter:
        return "free: " + confoundedCellDiameterReason() + "; leave one of them out of free";
    case FitRule::FixedOutsideBounds: {
        std::string text = "fixed={'" + field + "': " + generalText(error.value) + "}: outside " +
                           boundsPhrase(error.parameter, error.bounds);
        if (error.bounds == validRange(error.parameter)) text += " (check_ranges=False accepts it)";
        return text;
    }
    case FitRule::BoundsReversed:
    case FitRule::BoundsOutsideDomain:
        return "the bounds of " + field + ", " + generalText(error.bounds.lower) + " to " +
               generalText(error.bounds.upper) + ", are refused: they must lie within " +
               boundsPhrase(error.parameter, physicalDomain(error.parameter)) + ", lowest first";
    case FitRule::WindowReversed:
        return "exclude: the window (" + generalText(error.window.first) + ", " +
               generalText(error.window.last) + ") ends before it starts";
    case FitRule::QuantityMissing:
        return error.source + ": has no " + quantityWord(error.quantity) + " to fit";
    case FitRule::TooFewSamples:
        return tooFewSamplesPhrase(error) + " (exclude leaves out samples, free names the parameters)";
    }
    return "the fit settings are refused";
}

// The calibrated set's spectra hold for its cell diameter (unless fixed
// otherwise) and carry the model's error.
void applySetCalibration(const py::object& coefficients, const py::object& fixed, FitSettings& settings) {
    if (!py::isinstance<py::str>(coefficients) || coefficients.cast<std::string>() != kCalibratedSetName) return;
    const SetCalibration& calibration = calibratedSet().calibration;
    bool diameterGiven = !fixed.is_none() && fixed.cast<py::dict>().contains("cellDiameter");
    if (calibration.cellDiameter && !diameterGiven && !settings.free[0])
        settings.values.cellDiameter = *calibration.cellDiameter;
    settings.modelError = calibration.modelError;
}

FitSettings settingsOf(const FitArguments& args, bool hasR, bool hasT) {
    FitSettings settings;
    if (!args.checkRanges) settings.bounds = physicalDomains();
    settings.use = hasR && hasT ? FitQuantities::Both
                                : (hasR ? FitQuantities::Reflectance : FitQuantities::Transmittance);
    if (!args.free.is_none()) {
        std::vector<std::size_t> indices;
        // A string is one name, not the characters of one.
        if (py::isinstance<py::str>(args.free))
            indices.push_back(parameterIndex(args.free, "free"));
        else
            for (py::handle name : args.free) indices.push_back(parameterIndex(name, "free"));
        settings.setFreeOnly(indices);
    }
    if (!args.fixed.is_none())
        for (auto [name, value] : args.fixed.cast<py::dict>())
            settings.setFixed(parameterIndex(name, "fixed"), value.cast<double>());
    if (py::isinstance<py::str>(args.exclude)) {
        std::string text = args.exclude.cast<std::string>();
        try {
            settings.exclude = parseWindowList(text);
        } catch (const WindowListError& e) {
            throw py::value_error("exclude=\"" + text + "\": \"" + e.part + "\" " +
                                  (e.reversed ? "ends before it starts" : "is not a window FIRST:LAST in nm"));
        }
    } else if (!args.exclude.is_none()) {
        for (py::handle window : args.exclude) {
            auto ends = window.cast<std::pair<double, double>>();
            settings.exclude.push_back({ends.first, ends.second});
        }
    }
    try {
        validateSettings(settings);
    } catch (const FitSettingsError& e) {
        throw py::value_error(keywordRefusal(e));
    }
    return settings;
}

std::string fieldOf(std::size_t k) { return std::string(kParameterTable[k].field); }

py::dict resultDict(const FitResult& r, const CoefficientSpectra& spectra) {
    py::dict parameters, errors;
    py::list free, atBound, notIdentifiable;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterEstimate& e = r.estimates[k];
        parameters[py::str(fieldOf(k))] = e.value;
        if (!e.free) continue;
        errors[py::str(fieldOf(k))] = e.standardError;
        free.append(fieldOf(k));
        if (e.atBound) atBound.append(fieldOf(k));
        if (!e.identifiable) notIdentifiable.append(fieldOf(k));
    }
    auto p = static_cast<py::ssize_t>(r.freeIndices.size());
    Array covariance({p, p}), correlation({p, p});
    std::copy(r.covariance.begin(), r.covariance.end(), covariance.mutable_data());
    std::copy(r.correlation.begin(), r.correlation.end(), correlation.mutable_data());
    py::dict rmse;
    rmse["reflectance"] = r.rmseReflectance;
    rmse["transmittance"] = r.rmseTransmittance;
    py::dict result;
    result["parameters"] = parameters;
    result["standard_errors"] = errors;
    result["covariance"] = covariance;
    result["correlation"] = correlation;
    result["free"] = free;
    result["status"] = std::string(statusText(r.status));
    result["at_bound"] = atBound;
    result["not_identifiable"] = notIdentifiable;
    result["rmse"] = rmse;
    result["cost"] = r.cost;
    result["fitted"] = leafSpectraDict(r.parameters, spectra);
    result["evaluations"] = r.evaluations;
    return result;
}

SpectrumReadOptions readOptions(bool percent) { return {percent, "percent=True"}; }

// The fitter of the last fit() call, kept for the next: its start table
// costs some 1024 leaves, which a loop of fit() over many spectra with the
// same settings and coefficients then computes once. Read and replaced with
// the GIL held; a call still running keeps the fitter it took. Never
// destroyed, so that the interpreter's exit does not wait on it.
struct CachedFitter {
    FitSettings settings;
    CoefficientSpectra spectra;
    std::shared_ptr<const SpectrumFitter> fitter;
};

CachedFitter& lastFitter() {
    static CachedFitter* last = new CachedFitter;
    return *last;
}

py::dict fit(const py::object& wavelength, const py::object& reflectance,
             const py::object& transmittance, const py::object& free, const py::object& fixed,
             const py::object& exclude, const py::object& sigmaReflectance,
             const py::object& sigmaTransmittance, const py::object& coefficients,
             bool checkRanges, bool percent) {
    Array w = wavelength.cast<Array>();
    auto R = arrayOf(reflectance), T = arrayOf(transmittance);
    auto sR = arrayOf(sigmaReflectance), sT = arrayOf(sigmaTransmittance);
    for (const auto* a : {&R, &T, &sR, &sT})
        if (*a && (*a)->ndim() != 1) throw py::value_error("fit takes one spectrum: 1-D arrays (fit_batch takes many)");
    FitSettings settings = settingsOf({free, fixed, exclude, checkRanges, percent}, R.has_value(),
                                      T.has_value());
    applySetCalibration(coefficients, fixed, settings);
    CoefficientSpectra spectra = spectraOf(coefficients);
    MeasuredSpectrum spectrum;
    try {
        spectrum = spectrumFromArrays({spanOf(w), spanOf(R), spanOf(T), spanOf(sR), spanOf(sT)},
                                      "spectrum", readOptions(percent));
    } catch (const MeasuredSpectrumError& e) {
        throw py::value_error(e.message);
    }
    FitResult result;
    std::string failure;
    CachedFitter& last = lastFitter();
    std::shared_ptr<const SpectrumFitter> fitter;
    if (last.fitter && last.settings == settings && last.spectra == spectra) fitter = last.fitter;
    {
        py::gil_scoped_release unlocked;
        try {
            if (!fitter) fitter = std::make_shared<const SpectrumFitter>(spectra, settings);
            result = fitter->fit(spectrum);
        } catch (const FitSettingsError& e) {
            failure = keywordRefusal(e);
        }
    }
    if (!failure.empty()) throw py::value_error(failure);
    if (last.fitter != fitter) last = {settings, spectra, fitter};
    return resultDict(result, spectra);
}

py::dict fitBatch(const py::object& wavelength, const py::object& reflectance,
                  const py::object& transmittance, const py::object& free, const py::object& fixed,
                  const py::object& exclude, const py::object& sigmaReflectance,
                  const py::object& sigmaTransmittance, const py::object& coefficients,
                  bool checkRanges, bool percent, const py::object& threads) {
    Array w = wavelength.cast<Array>();
    auto R = arrayOf(reflectance), T = arrayOf(transmittance);
    auto sR = arrayOf(sigmaReflectance), sT = arrayOf(sigmaTransmittance);
    if (!R && !T) throw py::value_error("neither reflectance nor transmittance given");
    const py::ssize_t count = R ? R->shape(0) : T->shape(0);
    for (const auto* a : {&R, &T, &sR, &sT})
        if (*a && ((*a)->ndim() != 2 || (*a)->shape(0) != count || (*a)->shape(1) != w.size()))
            throw py::value_error("fit_batch takes arrays of shape (spectra, bands) with one "
                                  "row per spectrum and bands = len(wavelength) = " +
                                  std::to_string(w.size()));
    int threadCount = threadsArgument(threads);
    FitSettings settings = settingsOf({free, fixed, exclude, checkRanges, percent}, R.has_value(),
                                      T.has_value());
    applySetCalibration(coefficients, fixed, settings);
    CoefficientSpectra spectra = spectraOf(coefficients);
    std::vector<FitResult> results(static_cast<std::size_t>(count));
    std::string failure;
    // Ctrl-C and other signals are taken as the interpreter would, between
    // two fits of the calling thread, as simulate_batch takes them.
    const std::function<bool()> signalled = [] {
        py::gil_scoped_acquire locked;
        return PyErr_CheckSignals() != 0;
    };
    bool complete = true;
    {
        // The arrays stay referenced above; their data needs no lock to read.
        py::gil_scoped_release unlocked;
        try {
            std::vector<MeasuredSpectrum> measured(static_cast<std::size_t>(count));
            for (py::ssize_t k = 0; k < count && complete; ++k) {
                measured[static_cast<std::size_t>(k)] = spectrumFromArrays(
                    {spanOf(w), spanOf(R, k), spanOf(T, k), spanOf(sR, k), spanOf(sT, k)},
                    "spectrum " + std::to_string(k), readOptions(percent));
                // Reading many spectra takes a while too.
                if (k % 1024 == 1023 && signalled()) complete = false;
            }
            if (complete) {
                SpectrumFitter fitter(spectra, settings, threadCount);
                complete = fitter.fitAll(measured, results, threadCount, {}, signalled);
            }
        } catch (const MeasuredSpectrumError& e) {
            failure = e.message;
        } catch (const FitSettingsError& e) {
            failure = keywordRefusal(e);
        }
    }
    if (!complete) throw py::error_already_set();
    if (!failure.empty()) throw py::value_error(failure);

    py::dict columns;
    auto column = [&](const std::string& name, auto valueOf) {
        Array values(count);
        for (py::ssize_t k = 0; k < count; ++k)
            values.mutable_data()[k] = valueOf(results[static_cast<std::size_t>(k)]);
        columns[py::str(name)] = values;
    };
    for (std::size_t k = 0; k < kParameterCount; ++k)
        column(fieldOf(k), [k](const FitResult& r) { return r.estimates[k].value; });
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k])
            column(fieldOf(k) + "_se", [k](const FitResult& r) { return r.estimates[k].standardError; });
    for (const FitColumnInfo& info : kFitColumnTable) {
        py::str name(std::string(info.name));
        if (info.kind == FitColumnKind::Text) {
            py::list status;
            for (const FitResult& r : results) status.append(std::string(statusText(r.status)));
            columns[name] = py::module_::import("numpy").attr("array")(status);
        } else if (info.kind == FitColumnKind::Integer) {
            py::array_t<std::int32_t> values(count);
            for (py::ssize_t k = 0; k < count; ++k)
                values.mutable_data()[k] =
                    static_cast<std::int32_t>(info.value(results[static_cast<std::size_t>(k)]));
            columns[name] = values;
        } else {
            column(std::string(info.name), info.value);
        }
    }
    return columns;
}

// The global attributes that say how fit_batch fitted: fit_free, fit_use,
// fit_exclude and fit_bounds, as foliara-cli fit records them.
py::dict fitAttributes(bool hasReflectance, bool hasTransmittance, const py::object& free,
                       const py::object& fixed, const py::object& exclude, bool checkRanges) {
    FitSettings settings =
        settingsOf({free, fixed, exclude, checkRanges, false}, hasReflectance, hasTransmittance);
    py::dict attributes;
    for (const auto& [name, text] : fitConfiguration(settings)) attributes[py::str(name)] = text;
    return attributes;
}

// Each column after the parameters: its units (None for text) and long name;
// <name>_se: the long name of a parameter's standard error.
py::dict fitColumns() {
    py::dict columns;
    for (const FitColumnInfo& info : kFitColumnTable)
        columns[py::str(std::string(info.name))] = py::make_tuple(
            info.unit.empty() ? py::object(py::none()) : py::object(py::str(std::string(info.unit))),
            std::string(info.longName));
    for (const ParameterInfo& info : kParameterTable)
        columns[py::str(std::string(info.field) + "_se")] =
            py::make_tuple(std::string(info.unit), standardErrorLongName(info));
    return columns;
}

}  // namespace

void addFitFunctions(py::module_& m) {
    m.attr("FIT_COLUMNS") = fitColumns();
    m.def("fit_attributes", &fitAttributes, py::arg("has_reflectance"), py::arg("has_transmittance"),
          py::kw_only(), py::arg("free") = py::none(), py::arg("fixed") = py::none(),
          py::arg("exclude") = py::none(), py::arg("check_ranges") = true,
          "The global attributes fit_free, fit_use, fit_exclude and fit_bounds of the fits "
          "fit_batch makes with these arguments.");
    m.def("fit", &fit, py::arg("wavelength"), py::arg("reflectance") = py::none(),
          py::arg("transmittance") = py::none(), py::kw_only(), py::arg("free") = py::none(),
          py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("sigma_transmittance") = py::none(),
          py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("percent") = false,
          "Leaf parameters from one measured spectrum. wavelength in nm (increasing), "
          "reflectance and/or transmittance as fractions (percent=True for percentages), "
          "optional sigmas to weight the samples. free: names to estimate (default all but "
          "cellDiameter); fixed: {name: value} held; exclude: [(first_nm, last_nm), ...] or "
          "\"1340:1460,1790:1960\"; check_ranges=False widens the bounds to the model's "
          "physical domain. Returns a dict: parameters, standard_errors, covariance, "
          "correlation (free x free, in the order of free), free, status, at_bound, "
          "not_identifiable, rmse, cost, fitted (the simulate dict of the fitted leaf), "
          "evaluations.");
    m.def("fit_batch", &fitBatch, py::arg("wavelength"), py::arg("reflectance") = py::none(),
          py::arg("transmittance") = py::none(), py::kw_only(), py::arg("free") = py::none(),
          py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("sigma_transmittance") = py::none(),
          py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("percent") = false, py::arg("threads") = py::none(),
          "Many spectra at once, on all cores (threads=N for fewer), without the GIL: "
          "reflectance and/or transmittance of shape (spectra, bands), such as an image cube "
          "reshaped to (pixels, bands). The other arguments as for fit. Returns a dict of 1-D "
          "arrays: one per parameter, <name>_se for the free ones, status, samples, rmse_R, "
          "rmse_T, cost, evaluations.");
}

}  // namespace foliara
