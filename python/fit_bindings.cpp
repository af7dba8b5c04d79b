// foliara.fit and foliara.fit_batch: leaf parameters from measured spectra.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/coefficient_set.h"
#include "data/measured_spectrum_reader.h"
#include "inversion/fit_columns.h"
#include "inversion/spectrum_fit.h"
#include "model/leaf_optics.h"
#include "python/band_bindings.h"
#include "python/measured_arguments.h"
#include "python/module_arguments.h"
#include "python/option_keywords.h"
#include "report/report_fields.h"
#include "settings/fit_settings_from.h"
#include "settings/measured_bands_from.h"
#include "settings/option_values.h"
#include "settings/option_table.h"

namespace py = pybind11;

namespace foliara {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The keyword arguments that both functions share.
struct FitArguments {
    // fit, fitBatch and fitAttributes fill this by position in a braced list. As most members are
    // plain Python objects, swapping two of them would still compile, so the lists and this order
    // have to change together.
    py::object free, fixed, exclude, use, bounds;
    bool checkRanges = true;
    py::object units, surfaceReflectance;
    py::object prior = py::str("set");  // None: none
};

// The calibrated set's spectra hold for its cell diameter (unless fixed
// otherwise) and carry the model's error; without use, what the arrays hold.
FitSettings settingsOf(const FitArguments& args, const py::object& coefficients, bool hasR, bool hasT) {
    // The start holds what the coefficient set and the arrays imply; the record built from the
    // keywords is then applied on top of it by fitSettingsFrom.
    FitStart start = fitStartOf(calibrationOf(coefficients));
    // Reflectance and transmittance together give Both, reflectance alone gives Reflectance, and
    // what remains gives Transmittance. That last case also takes in neither being present, which
    // fitBatch refuses before it calls this.
    start.use = hasR && hasT ? FitQuantities::Both : (hasR ? FitQuantities::Reflectance : FitQuantities::Transmittance);
    const py::bool_ checkRanges(args.checkRanges);
    // For prior, None is a choice and not an omission, so it is turned into the word "none" before
    // it enters the record. The other keywords pass their None on unchanged.
    const py::object prior = args.prior.is_none() ? py::str("none") : args.prior;
    return fitSettingsFrom(recordOf({{Option::Free, args.free},
                                     {Option::Fix, args.fixed},
                                     {Option::Exclude, args.exclude},
                                     {Option::Use, args.use},
                                     {Option::NoRangeCheck, checkRanges},
                                     {Option::Bounds, args.bounds},
                                     {Option::Units, args.units},
                                     {Option::SurfaceReflectance, args.surfaceReflectance},
                                     {Option::Prior, prior}}),
                           start);
}

// units= as the settings layer reads it; ValueError for another name.
ContentUnits unitsOf(const py::object& units) {
    // The units are read a second time, on their own, because settingsOf returns the settings
    // without them. The same object goes into both records, so fixed values and results follow one
    // choice of units.
    return unitsFrom(recordOf({{Option::Units, units}}));
}

std::string fieldOf(std::size_t k) { return std::string(kParameterTable[k].field); }

// Builds the dict of one fit. The estimates are kept in the model's units and converted on the way
// out by givenValue, while spectra and settings serve for the fitted curves, the side of a bound
// and the prior.
py::dict resultDict(const FitResult& r, const CoefficientSpectra& spectra, const FitSettings& settings,
                    ContentUnits units) {
    py::dict parameters, errors, sides;
    py::list free, atBound, notIdentifiable;
    // One index k serves the parameter table, the estimates and the bounds alike, so all three
    // must stay in the same order.
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const ParameterEstimate& e = r.estimates[k];
        parameters[py::str(fieldOf(k))] = givenValue(k, e.value, units);
        // A held parameter is listed with its value and nothing more: it has no standard error, no
        // place in free, and cannot be at a bound or unidentifiable here.
        if (!e.free) continue;
        // An error is scaled like the value it belongs to. For a parameter in mg/m², where 10
        // mg/m² are 1 µg/cm², a value of 400 with an error of 20 becomes 40 with an error of 2.
        errors[py::str(fieldOf(k))] = givenValue(k, e.standardError, units);
        free.append(fieldOf(k));
        if (e.atBound) {
            atBound.append(fieldOf(k));
            // The side is found from the estimate as the fit left it, before any conversion,
            // because settings.bounds has not been converted either.
            sides[py::str(fieldOf(k))] = std::string(boundSide(settings.bounds[k], e.value));
        }
        if (!e.identifiable) notIdentifiable.append(fieldOf(k));
    }
    // Both matrices have one row and one column for each free parameter. freeIndices leads from a
    // place in the matrix to the parameter's index in the table, which givenValue needs.
    auto p = static_cast<py::ssize_t>(r.freeIndices.size());
    Array covariance({p, p}), correlation({p, p});
    // A covariance carries the units of both parameters.
    for (std::size_t a = 0; a < r.freeIndices.size(); ++a)
        for (std::size_t b = 0; b < r.freeIndices.size(); ++b) {
            // Row by row storage: with three free parameters, row 1 and column 2 are element 1 x 3
            // + 2 = 5. The element is converted once for each of its two parameters, so a variance
            // of 100 in (mg/m²)² is divided by 10 twice and becomes 1 in (µg/cm²)².
            const std::size_t ab = a * r.freeIndices.size() + b;
            covariance.mutable_data()[ab] =
                givenValue(r.freeIndices[b], givenValue(r.freeIndices[a], r.covariance[ab], units), units);
        }
    // A correlation is a ratio without units, so it is copied as it stands. The copy is bounded by
    // the source alone, which must therefore hold no more than p x p numbers.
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
    result["at_bound"] = atBound;
    result["bound_sides"] = sides;
    result["not_identifiable"] = notIdentifiable;
    // The parameters to hold come as indices into the parameter table and are handed out as names,
    // like those in free.
    py::list hold;
    for (int k : r.parametersToHold) hold.append(fieldOf(static_cast<std::size_t>(k)));
    result["hold_to_identify"] = hold;
    result["rmse"] = rmse;
    // Which structure prior the estimates and their errors include.
    result["prior"] = settings.prior.present ? "set" : "none";
    // The scalars of the fit's record in the JSON report, by its names.
    for (const FitField& field : kFitFields) {
        // These entries are written after the ones above, so a field that shares a name with an
        // earlier key would replace that key's value.
        py::str name(std::string(field.name));
        // A text field receives the fit's status whatever its name, so a second kind of text in
        // the table would need a branch of its own. Integer fields are cast so that Python sees an
        // int and not a float.
        if (field.kind == FieldKind::Text) result[name] = statusText(r);
        else if (field.kind == FieldKind::Integer) result[name] = static_cast<long long>(field.number(r));
        else result[name] = field.number(r);
    }
    // The spectra of the fitted leaf are computed from the result and the coefficients, in the
    // same form of dict that holds a leaf's spectra elsewhere.
    result["fitted"] = leafSpectraDict(fittedSpectra(r, spectra));
    return result;
}

// The measurement's bands with the fitted leaf's values in each.
py::dict fittedBands(const BandSet& set, const FitResult& result, const CoefficientSpectra& spectra) {
    // Starts from the description of the bands and adds two arrays to it, so the fitted values
    // stand beside the bands they belong to and in the same order.
    py::dict bands = bandDict(set);
    // The leaf is computed once as full spectra, and the band set then reduces both of them. The
    // loop holds pointers into leaf, which therefore has to stay alive until the loop ends.
    const LeafSpectra leaf = computeLeafSpectra(result.parameters, spectra);
    for (const auto& [name, values] : {std::pair{"fitted_reflectance", &leaf.reflectance},
                                       std::pair{"fitted_transmittance", &leaf.transmittance}}) {
        // apply writes one number for each band through a bare pointer, so the array must be made
        // with the size of the set beforehand.
        Array band(static_cast<py::ssize_t>(set.size()));
        set.apply(values->data(), band.mutable_data());
        bands[name] = band;
    }
    return bands;
}

// The fitter of the last fit() call, kept for the next: its start table
// costs some 1024 leaves, which a loop of fit() over many spectra with the
// same settings and coefficients then computes once. Read and replaced with
// the GIL held; a call still running keeps the fitter it took. Never
// destroyed, so that the interpreter's exit does not wait on it.
struct CachedFitter {
    // The settings and the spectra are the key, and the fitter is valid for exactly that pair. The
    // three are replaced together, never one by one, or a later call could match a key whose
    // fitter was built from something else.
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
             bool checkRanges, bool percent, const py::object& use, const py::object& bounds,
             const py::object& units, const py::object& surfaceReflectance, const py::object& bands,
             const py::object& fwhm, const py::object& prior) {
    // An argument left as None becomes an empty optional, and the loops below skip it or leave it
    // as it is. That is how one path serves reflectance, transmittance or both, with or without
    // sigmas.
    auto R = arrayOf(reflectance), T = arrayOf(transmittance);
    auto sR = arrayOf(sigmaReflectance), sT = arrayOf(sigmaTransmittance);
    for (const auto* a : {&R, &T, &sR, &sT})
        if (*a && (*a)->ndim() != 1) throw py::value_error("fit takes one spectrum: 1-D arrays (fit_batch takes many)");
    // The number of values per spectrum is taken from the reflectance or transmittance given, and
    // the wavelengths, widths and order come back together. The four arrays are then reordered
    // alike, so a sigma stays with its sample.
    const MeasuredArguments measured = measuredArguments(wavelength, bands, fwhm, percent, valuesPerSpectrum({&R, &T}));
    for (auto* a : {&R, &T, &sR, &sT}) reorder(*a, measured.order);
    const Array& w = measured.wavelength;
    // The flags tell settingsOf which quantities the caller supplied, which decides what is fitted
    // when use is not given.
    FitSettings settings = settingsOf({free, fixed, exclude, use, bounds, checkRanges, units, surfaceReflectance, prior},
                                      coefficients,
                                      R.has_value(), T.has_value());
    const ContentUnits given = unitsOf(units);
    CoefficientSpectra spectra = spectraOf(coefficients);
    const MeasuredSpectrum spectrum = spectrumFromArrays(
        {spanOf(w), spanOf(R), spanOf(T), spanOf(sR), spanOf(sT), spanOf(measured.widths)}, "spectrum", measured.options);
    FitResult result;
    CachedFitter& last = lastFitter();
    std::shared_ptr<const SpectrumFitter> fitter;
    // An empty cache has no fitter and matches nothing. Otherwise both the settings and the
    // spectra must be equal, since a change in either would make the stored start table wrong.
    // Copying the shared pointer keeps this fitter alive if another thread replaces the cache
    // during the fit.
    if (last.fitter && last.settings == settings && last.spectra == spectra) fitter = last.fitter;
    {
        // Building the fitter is the costly part, so it too happens without the GIL. Two threads
        // that both miss the cache each build their own; neither waits for the other. The cache
        // itself is not touched inside this block.
        py::gil_scoped_release unlocked;
        if (!fitter) fitter = std::make_shared<const SpectrumFitter>(spectra, settings);
        result = fitter->fit(spectrum);
    }
    // With the GIL held again, the cache is compared with the fitter this call used. After a plain
    // hit they are the same and nothing is copied. After a miss, or when another call has replaced
    // the entry meanwhile, this call's fitter becomes the stored one. A fit that throws never gets
    // here and leaves the cache as it was.
    if (last.fitter != fitter) last = {settings, spectra, fitter};
    py::dict dict = resultDict(result, spectra, settings, given);
    // A spectrum that carries its own bands is reported in those; otherwise the grid's band set
    // takes their place, so the "bands" entry is there in either case.
    dict["bands"] = fittedBands(spectrum.bands ? *spectrum.bands : gridBandSet(), result, spectra);
    return dict;
}

py::dict fitBatch(const py::object& wavelength, const py::object& reflectance,
                  const py::object& transmittance, const py::object& free, const py::object& fixed,
                  const py::object& exclude, const py::object& sigmaReflectance,
                  const py::object& sigmaTransmittance, const py::object& coefficients,
                  bool checkRanges, bool percent, const py::object& threads, const py::object& use,
                  const py::object& bounds, const py::object& units, long long firstSpectrum,
                  const py::object& names, const py::object& surfaceReflectance, const py::object& bands,
                  const py::object& fwhm, const py::object& prior) {
    auto R = arrayOf(reflectance), T = arrayOf(transmittance);
    auto sR = arrayOf(sigmaReflectance), sT = arrayOf(sigmaTransmittance);
    // Without this check the count below would read the shape of an absent array, since T is used
    // whenever R is missing.
    if (!R && !T) throw py::value_error("neither reflectance nor transmittance given");
    const MeasuredArguments measured = measuredArguments(wavelength, bands, fwhm, percent, valuesPerSpectrum({&R, &T}));
    for (auto* a : {&R, &T, &sR, &sT}) reorder(*a, measured.order);
    const Array& w = measured.wavelength;
    // The number of rows comes from the reflectance if there is one, else from the transmittance.
    // The loop that follows holds every array given to this count and to the number of
    // wavelengths: with R of shape (500, 120), a T of (499, 120) is refused.
    const py::ssize_t count = R ? R->shape(0) : T->shape(0);
    for (const auto* a : {&R, &T, &sR, &sT})
        if (*a && ((*a)->ndim() != 2 || (*a)->shape(0) != count || (*a)->shape(1) != w.size()))
            throw py::value_error("fit_batch takes arrays of shape (spectra, bands) with one "
                                  "row per spectrum and bands = len(wavelength) = " +
                                  std::to_string(w.size()));
    if (!names.is_none() && py::len(names) != static_cast<std::size_t>(count))
        throw py::value_error("names has " + std::to_string(py::len(names)) + " names for " +
                              std::to_string(count) + " spectra");
    // The threads, settings, units and coefficients are read from Python before the fit begins, so
    // a wrong keyword stops the call before a single row is fitted.
    int threadCount = threadsArgument(threads);
    FitSettings settings = settingsOf({free, fixed, exclude, use, bounds, checkRanges, units, surfaceReflectance, prior},
                                      coefficients,
                                      R.has_value(), T.has_value());
    const ContentUnits given = unitsOf(units);
    CoefficientSpectra spectra = spectraOf(coefficients);
    // Both vectors have one entry for each row, and row k of the arrays, name k and result k
    // belong together down to the columns. The names are made up front, as they may come from a
    // Python sequence.
    std::vector<FitResult> results(static_cast<std::size_t>(count));
    std::vector<std::string> spectrumNames(static_cast<std::size_t>(count));
    for (py::ssize_t k = 0; k < count; ++k)
        spectrumNames[static_cast<std::size_t>(k)] = spectrumName(names, firstSpectrum, k);
    // The fitter is created through a function, so fitBatchRows decides when it is built. The
    // second function gives a refused row a result shaped by the same settings, which lets the
    // columns below treat it like a fitted one.
    fitBatchRows(
        measured, {R, T, sR, sT}, spectrumNames, threadCount, results,
        [&] { return std::make_unique<const SpectrumFitter>(spectra, settings, threadCount); },
        [&](const std::string& refusal) { return unfittedResult(settings, FitStatus::Refused, refusal); });

    py::dict columns;
    // Collects one number from each result into a new array and stores it under the name. valueOf
    // may be a lambda or a function taken from a table, as the loops below use both.
    auto column = [&](const std::string& name, auto valueOf) {
        Array values(count);
        for (py::ssize_t k = 0; k < count; ++k)
            values.mutable_data()[k] = valueOf(results[static_cast<std::size_t>(k)]);
        columns[py::str(name)] = values;
    };
    // Each parameter has a value column, held or free, in the units the caller asked for.
    for (std::size_t k = 0; k < kParameterCount; ++k)
        column(fieldOf(k), [k, given](const FitResult& r) { return givenValue(k, r.estimates[k].value, given); });
    // Whether a standard error gets a column depends on the settings and not on a row, so the set
    // of columns is the same for a batch in which some rows, or all, were refused.
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k])
            column(fieldOf(k) + "_se",
                   [k, given](const FitResult& r) { return givenValue(k, r.estimates[k].standardError, given); });
    // The same table feeds FIT_COLUMNS, so a column added there appears both in the results and in
    // their description.
    for (const FitColumnInfo& info : kFitColumnTable) {
        py::str name(std::string(info.name));
        // Text columns are filled with the status, whatever their name. The strings go through a
        // Python list because numpy then chooses a width that fits the longest.
        if (info.kind == FitColumnKind::Text) {
            py::list status;
            for (const FitResult& r : results) status.append(statusText(r));
            columns[name] = py::module_::import("numpy").attr("array")(status);
        } else if (info.kind == FitColumnKind::Integer) {
            // The table's value function serves all the numeric columns, so the count is cast back
            // to a 32-bit integer here.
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
                       const py::object& fixed, const py::object& exclude, bool checkRanges,
                       const py::object& use, const py::object& bounds, const py::object& units,
                       const py::object& surfaceReflectance, const py::object& coefficients, const py::object& prior) {
    // Uses the same settingsOf as fitBatch, with two flags in place of the arrays. The attributes
    // therefore describe the settings a batch with these arguments would use, and no measurement
    // is needed to get them.
    FitSettings settings = settingsOf({free, fixed, exclude, use, bounds, checkRanges, units, surfaceReflectance, prior},
                                      coefficients, hasReflectance, hasTransmittance);
    py::dict attributes;
    for (const auto& [name, text] : fitConfiguration(settings)) attributes[py::str(name)] = text;
    return attributes;
}

// Each column after the parameters: its units (None for text) and long name;
// <name>_se: the long name of a parameter's standard error.
py::dict fitColumns() {
    // Describes the columns for code that labels or stores them: a tuple of units and long name
    // under each column's name.
    py::dict columns;
    for (const FitColumnInfo& info : kFitColumnTable)
        columns[py::str(std::string(info.name))] = py::make_tuple(
            info.unit.empty() ? py::object(py::none()) : py::object(py::str(std::string(info.unit))),
            std::string(info.longName));
    // The free parameters are not known when this is built, so every parameter gets an "_se"
    // entry, though a batch returns just those of its free ones. The units are the table's own and
    // do not follow a call's units argument.
    for (const ParameterInfo& info : kParameterTable)
        columns[py::str(std::string(info.field) + "_se")] =
            py::make_tuple(std::string(info.unit), standardErrorLongName(info));
    return columns;
}

}  // namespace

void addFitFunctions(py::module_& m) {
    // Computed once, when the module is set up, and then shared as an attribute by whoever reads
    // it.
    m.attr("FIT_COLUMNS") = fitColumns();
    // The fit's statuses in the order of their codes in a map's status band.
    py::list statuses;
    // The position in this list is the status's code, so the order of the table's rows must be
    // kept.
    for (const FitStatusInfo& row : kFitStatusTable) statuses.append(std::string(row.text));
    m.attr("FIT_STATUSES") = py::tuple(statuses);
    // The options of the settings layer: (name, keyword, commands), commands
    // a tuple of "fit", "calibrate" and "fit_image" (an image cube's fit alone);
    // every row is a keyword of those functions.
    py::list options;
    for (const OptionInfo& info : kOptionTable) {
        // info.commands is a set of bits, tested one by one, so an option can belong to several
        // functions: one with the fit and calibrate bits set yields ("fit", "calibrate"). The
        // keyword is looked up by the option's index, so kKeywords has to follow that numbering.
        py::list commands;
        if (info.commands & kFitOption) commands.append("fit");
        if (info.commands & kCalibrateOption) commands.append("calibrate");
        if (info.commands & kImageFitOption) commands.append("fit_image");
        options.append(py::make_tuple(std::string(info.name), std::string(kKeywords[optionIndex(info.option)]),
                                      py::tuple(commands)));
    }
    m.attr("OPTIONS") = py::tuple(options);
    // The py::arg entries name the C++ parameters by position and must follow the signature of
    // fitAttributes. The two flags may be given by place, and what comes after py::kw_only must be
    // named.
    m.def("fit_attributes", &fitAttributes, py::arg("has_reflectance"), py::arg("has_transmittance"),
          py::kw_only(), py::arg("free") = py::none(), py::arg("fixed") = py::none(),
          py::arg("exclude") = py::none(), py::arg("check_ranges") = true, py::arg("use") = py::none(),
          py::arg("bounds") = py::none(), py::arg("units") = py::none(),
          py::arg("surface_reflectance") = py::none(), py::arg("coefficients") = py::none(),
          py::arg("prior") = "set",
          "The global attributes fit_free, fit_use, fit_exclude, fit_bounds, fit_surface_reflectance and "
          "fit_prior of the fits fit_batch makes with these arguments.");
    // The default of prior has to be the word "set" and not None as for its neighbours, because
    // None asks for no prior. The same default stands in fit_attributes and fit_batch, and the
    // three should agree, or the recorded attributes would describe another fit.
    m.def("fit", &fit, py::arg("wavelength"), py::arg("reflectance") = py::none(),
          py::arg("transmittance") = py::none(), py::kw_only(), py::arg("free") = py::none(),
          py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("sigma_transmittance") = py::none(),
          py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("percent") = false, py::arg("use") = py::none(), py::arg("bounds") = py::none(),
          py::arg("units") = py::none(), py::arg("surface_reflectance") = py::none(), py::arg("bands") = py::none(),
          py::arg("fwhm") = py::none(), py::arg("prior") = "set",
          "Leaf parameters from one measured spectrum. wavelength in nm (increasing), "
          "reflectance and/or transmittance as fractions (percent=True for percentages), "
          "optional sigmas to weight the samples. free: names to estimate (default all but "
          "cellDiameter); fixed: {name: value} held; use: \"R\", \"T\" or \"RT\" (default: "
          "what the arrays given hold); exclude: [(first_nm, last_nm), ...] or "
          "\"1340:1460,1790:1960\"; check_ranges=False widens the bounds to the model's "
          "physical domain; bounds: \"physical\", \"valid\" or {name: (low, high)} (high may be inf); "
          "units: \"model\" (mg/m², g/m²; the default) or \"field\" (µg/cm², g/cm²) for fixed and the results; "
          "surface_reflectance: \"free\" (None, the default: estimated wherever R is fitted) or a value from 0 "
          "to 1 held, added to the model's R at every wavelength; prior: \"set\" (the default: the coefficient set's prior on "
          "the structure, where it carries one) or None (none). Returns a dict: prior (\"set\" or \"none\", the one used), parameters, standard_errors, covariance, "
          "correlation (free x free, in the order of free), free, status, at_bound, bound_sides "
          "({name: \"lower\" or \"upper\"} of those at a bound), "
          "not_identifiable, rmse ({reflectance, transmittance}), fitted (the simulate dict of the "
          "fitted leaf), and the scalars of a spectrum of foliara-cli fit --json, by its names: status, "
          "reflectance_samples, transmittance_samples, rmse_R, rmse_T, cost, evaluations, iterations, "
          "surface_reflectance, surface_reflectance_se.");
    // The list is that of fit with threads, first_spectrum and names added at the places they have
    // in fitBatch: threads after percent, the other two after units. Check_ranges and percent are
    // both plain booleans, so swapping their names would go unnoticed by the compiler.
    m.def("fit_batch", &fitBatch, py::arg("wavelength"), py::arg("reflectance") = py::none(),
          py::arg("transmittance") = py::none(), py::kw_only(), py::arg("free") = py::none(),
          py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("sigma_transmittance") = py::none(),
          py::arg("coefficients") = py::none(), py::arg("check_ranges") = true,
          py::arg("percent") = false, py::arg("threads") = py::none(), py::arg("use") = py::none(),
          py::arg("bounds") = py::none(), py::arg("units") = py::none(), py::arg("first_spectrum") = 0,
          py::arg("names") = py::none(), py::arg("surface_reflectance") = py::none(), py::arg("bands") = py::none(),
          py::arg("fwhm") = py::none(), py::arg("prior") = "set",
          "Many spectra at once, on all cores (threads=N for fewer), without the GIL: "
          "reflectance and/or transmittance of shape (spectra, bands), such as an image cube "
          "reshaped to (pixels, bands). The other arguments as for fit. Returns a dict of 1-D "
          "arrays: one per parameter, <name>_se for the free ones, status, samples, rmse_R, "
          "rmse_T, cost, evaluations, surface_reflectance, surface_reflectance_se. A spectrum without data has the status \"no data\", one that "
          "cannot be fitted \"refused: REASON\", both NaN values; the others are fitted. "
          "first_spectrum: the number of the first row in those reasons (spectrum N); names: "
          "one name a row instead.");
}

}  // namespace foliara
