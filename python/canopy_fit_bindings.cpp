// foliara.fit(..., canopy=True) and fit_batch(..., canopy=True): leaf and
// canopy parameters from a canopy's measured reflectance, as foliara-cli
// fit --canopy fits them, the keywords read by the one settings layer.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/canopy_soil.h"
#include "inversion/canopy_fit.h"
#include "python/measured_arguments.h"
#include "python/module_arguments.h"
#include "python/option_keywords.h"
#include "settings/canopy_fit_settings_from.h"
#include "settings/canopy_settings_from.h"
#include "settings/measured_bands_from.h"
#include "settings/refusal_text.h"
#include "text/number_text.h"

namespace py = pybind11;

namespace foliara {
namespace {

// The canopy keywords as Python gave them, kept as objects so that None can still mean not given.
// Both canopyFit and canopyFitBatch fill this by position in a braced list, and nearly all the
// members share one type, so a changed order here would compile and silently hand, say, soil to
// hotSpotRule. Change the struct and both lists together.
struct CanopyFitArguments {
    py::object free, fixed, exclude, use, bounds;
    bool checkRanges = true;
    py::object leafAngles, hotSpotRule, soil, coefficients;
};

// A refusal of the canopy's part, after the keyword and value it is of:
// fixed={'solarZenith': 90}: ..., bounds={'leafAreaIndex': (4.0, 2.0)}: ...
std::string canopyKeywordText(const CanopyFitSettingsError& e) {
    // The text starts with what the caller typed: a fixed value outside its bounds is shown as the
    // fixed entry with that one value. Any other rule is shown as the bounds entry with its pair,
    // so a new rule that concerns neither needs its own branch here.
    const std::string name(unknownName(e.parameter));
    if (e.rule == FitRule::FixedOutsideBounds)
        return "fixed={'" + name + "': " + generalText(e.value) + "}: " + canopyFitRefusalText(e);
    return "bounds={'" + name + "': (" + generalText(e.bounds.lower) + ", " + generalText(e.bounds.upper) +
           ")}: " + canopyFitRefusalText(e);
}

// Builds the settings for both canopy functions, so a keyword is read and refused the same way for
// one spectrum and for many. It reads Python objects and therefore has to run while the GIL is
// held.
CanopyFitSettings canopySettingsOf(const CanopyFitArguments& args) {
    // The option is named for the absence of the check, but the value passed is check_ranges as
    // given: true stands for checking. The leaf fit passes it in the same sense.
    const py::bool_ checkRanges(args.checkRanges);
    // A soil enters the record only when it is a path. A soil given as an array is entered as
    // None, as if no file had been named, and is taken up separately below.
    const OptionRecord record = recordOf({{Option::Free, args.free},
                                          {Option::Fix, args.fixed},
                                          {Option::Exclude, args.exclude},
                                          {Option::Use, args.use},
                                          {Option::NoRangeCheck, checkRanges},
                                          {Option::Bounds, args.bounds},
                                          {Option::LeafAngles, args.leafAngles},
                                          {Option::HotSpotRule, args.hotSpotRule},
                                          {Option::Soil, isPath(args.soil) ? args.soil : py::none()}});
    // The two soil spectra that the settings need. None and a path both go through the record,
    // where the soil's file is looked up; an array fills both places with the same spectrum. A
    // weighted mean of two equal spectra is that spectrum whatever the weight: 0.3 x 0.2 + 0.7 x
    // 0.2 = 0.2.
    std::pair<SampleArray, SampleArray> soils;
    if (args.soil.is_none() || isPath(args.soil)) soils = soilsToMix(soilFileFrom(record));
    else soils.first = soils.second = soilOfArray(args.soil);
    // These two typed refusals are caught here, where the keyword they belong to is known, and
    // become ValueError with that keyword in front. Other exceptions pass through to the module's
    // translator.
    try {
        return canopyFitSettingsFrom(record, fitStartOf(calibrationOf(args.coefficients)), soils.first, soils.second);
    } catch (const CanopyFitSettingsError& e) {
        throw py::value_error(canopyKeywordText(e));
    } catch (const CanopyModelError& e) {
        // The sum of the two leaf-angle terms is no one value of fixed.
        if (e.refusal.rule == CanopyRule::leafAngleSumAboveOne)
            throw py::value_error("fixed: " + canopyRefusalText(e.refusal));
        // This wording names one parameter through e.refusal.parameter, which is why the rule
        // about a sum has to be sorted out before it.
        throw py::value_error("fixed={'" + std::string(e.refusal.parameter->field) +
                              "': " + generalText(e.refusal.value) + "}: " + canopyRefusalText(e.refusal));
    }
}

// x.index counts within the leaf estimates or within the canopy estimates, as x.canopy says; it is
// not the position of x in the list of unknowns. The reference points into r, so r must outlive
// its use.
const ParameterEstimate& estimateOf(const CanopyFitResult& r, const CanopyUnknown& x) {
    return x.canopy ? r.canopyEstimates[x.index] : r.leafEstimates[x.index];
}

// A refusal with a reason reads "refused: REASON". A refusal whose reason is empty falls through
// to the plain status text, so no dangling colon appears.
std::string statusOf(const CanopyFitResult& r) {
    if (r.status == FitStatus::Refused && !r.refusal.empty()) return "refused: " + r.refusal;
    return std::string(statusText(r.status));
}

// Keeps the order of the vector, so that for the free unknowns the names come in the order of
// r.unknowns, whose length also sets the sides of the covariance.
py::list namesOf(const std::vector<CanopyUnknown>& unknowns) {
    py::list names;
    for (const CanopyUnknown& x : unknowns) names.append(std::string(unknownName(x)));
    return names;
}

// The canopy's contents, named as the dict and the columns give them.
struct ContentField {
    // A name paired with a pointer to the member that holds the estimate. The dict of one fit and
    // the columns of a batch both loop over this table, so a content added to it appears in both,
    // with its "_se" companion.
    const char* name;
    ParameterEstimate CanopyFitResult::*estimate;
};
constexpr ContentField kContentFields[] = {{"canopy_chlorophyll_content", &CanopyFitResult::canopyChlorophyll},
                                           {"canopy_water_content", &CanopyFitResult::canopyWater}};

// Turns one result into the dict that Python receives. It creates Python objects throughout, so
// the GIL must be held again by the time it is called.
py::dict resultDict(const CanopyFitResult& r) {
    py::dict parameters, errors;
    py::list atBound, notIdentifiable;
    // The parameters cover the whole leaf table and the whole canopy table, held or estimated.
    // Standard errors, bounds reached and identifiability are given just for the unknowns, in the
    // loop further down.
    for (const ParameterInfo& info : kParameterTable) parameters[py::str(std::string(info.field))] = r.leaf.*info.member;
    for (const CanopyParameterInfo& info : kCanopyParameterTable)
        parameters[py::str(std::string(info.field))] = r.canopy.*info.member;
    for (const CanopyUnknown& x : r.unknowns) {
        const ParameterEstimate& e = estimateOf(r, x);
        const std::string name(unknownName(x));
        errors[py::str(name)] = e.standardError;
        if (e.atBound) atBound.append(name);
        if (!e.identifiable) notIdentifiable.append(name);
    }
    // The matrix is square in the number of unknowns, so three unknowns give a 3 x 3 array. The
    // copy below runs to the end of r.covariance without a check of its own, so that vector must
    // hold p x p numbers, here 9, row after row. With no unknowns the array is 0 x 0.
    const auto p = static_cast<py::ssize_t>(r.unknowns.size());
    Array covariance({p, p});
    std::copy(r.covariance.begin(), r.covariance.end(), covariance.mutable_data());
    py::dict result;
    result["status"] = statusOf(r);
    result["parameters"] = parameters;
    result["standard_errors"] = errors;
    result["free"] = namesOf(r.unknowns);
    result["covariance"] = covariance;
    result["at_bound"] = atBound;
    result["not_identifiable"] = notIdentifiable;
    result["parameters_to_hold"] = namesOf(r.parametersToHold);
    // The pointer to member picks the estimate out of r: the first row gives
    // canopy_chlorophyll_content from its value and canopy_chlorophyll_content_se from its
    // standard error.
    for (const ContentField& field : kContentFields) {
        result[field.name] = (r.*field.estimate).value;
        result[py::str(std::string(field.name) + "_se")] = (r.*field.estimate).standardError;
    }
    result["rmse"] = r.rmse;
    result["samples"] = r.samples;
    result["cost"] = r.cost;
    result["evaluations"] = r.evaluations;
    result["iterations"] = r.iterations;
    return result;
}

// The measured spectrum of fit: arrays over wavelength (or bands), or a
// file read as foliara-cli fit -m reads it.
MeasuredSpectrum measuredSpectrum(const py::object& wavelength, const py::object& reflectance,
                                  const py::object& sigma, const py::object& bands, const py::object& fwhm,
                                  bool percent) {
    // The first argument doubles as the file's path. The file then supplies the reflectance, so an
    // array beside it would leave two sources and is refused. bands and fwhm still apply and go
    // through the settings layer to the reader's options.
    if (isPath(wavelength)) {
        if (!reflectance.is_none())
            throw py::value_error("fit reads a file's reflectance: give the file alone, without reflectance=");
        SpectrumReadOptions options = readOptions(percent);
        const MeasuredBands given = measuredBandsFrom(recordOf({{Option::Bands, bands}, {Option::Fwhm, fwhm}}));
        options.bands = given.bands;
        options.fwhm = given.fwhm;
        return readMeasuredSpectrum(py::str(wavelength).cast<std::string>(), options);
    }
    // Both are optional arrays, empty when the argument was None. The reflectance is tested before
    // anything uses it, while an absent sigma stays empty and goes on as such.
    auto R = arrayOf(reflectance), sR = arrayOf(sigma);
    if (!R) throw py::value_error("a canopy fit needs the reflectance");
    for (const auto* a : {&R, &sR})
        if (*a && (*a)->ndim() != 1) throw py::value_error("fit takes one spectrum: 1-D arrays (fit_batch takes many)");
    // measuredArguments settles the wavelengths, widths and their order from the wavelength or
    // band arguments. The values must then be put into that same order before they are joined to
    // the wavelengths, or a reflectance would be paired with another band.
    const MeasuredArguments measured = measuredArguments(wavelength, bands, fwhm, percent, valuesPerSpectrum({&R}));
    for (auto* a : {&R, &sR}) reorder(*a, measured.order);
    // The places are wavelength, reflectance, transmittance, their two sigmas in the same order,
    // and widths. The two empty ones stand for the transmittance, which a canopy fit does not
    // take.
    return spectrumFromArrays({spanOf(measured.wavelength), spanOf(R), {}, spanOf(sR), {}, spanOf(measured.widths)},
                              "spectrum", measured.options);
}

py::dict canopyFit(const py::object& wavelength, const py::object& reflectance, const py::object& free,
                   const py::object& fixed, const py::object& exclude, const py::object& sigmaReflectance,
                   const py::object& coefficients, bool checkRanges, bool percent, const py::object& use,
                   const py::object& bounds, const py::object& bands, const py::object& fwhm,
                   const py::object& leafAngles, const py::object& hotSpotRule, const py::object& soil,
                   const py::object& threads) {
    // Everything that reads a Python object, from the spectrum to the coefficients, is turned into
    // C++ values before the block below, because Python objects must not be touched once the GIL
    // is released.
    const MeasuredSpectrum spectrum = measuredSpectrum(wavelength, reflectance, sigmaReflectance, bands, fwhm, percent);
    const CanopyFitSettings settings =
        canopySettingsOf({free, fixed, exclude, use, bounds, checkRanges, leafAngles, hotSpotRule, soil, coefficients});
    const int threadCount = threadsArgument(threads);
    const CoefficientSpectra spectra = spectraOf(coefficients);
    CanopyFitResult result;
    {
        // Other Python threads run while the fitter is built and used. The lock is taken back when
        // this object goes out of scope, also when the fit throws, so result is declared outside
        // the block and read after it. The fitter is built anew for each call and ends with the
        // block.
        py::gil_scoped_release unlocked;
        const CanopyFitter fitter(spectra, settings, threadCount);
        result = fitter.fit(spectrum);
    }
    return resultDict(result);
}

py::dict canopyFitBatch(const py::object& wavelength, const py::object& reflectance, const py::object& free,
                        const py::object& fixed, const py::object& exclude, const py::object& sigmaReflectance,
                        const py::object& coefficients, bool checkRanges, bool percent, const py::object& threads,
                        const py::object& use, const py::object& bounds, long long firstSpectrum,
                        const py::object& names, const py::object& bands, const py::object& fwhm,
                        const py::object& leafAngles, const py::object& hotSpotRule, const py::object& soil) {
    auto R = arrayOf(reflectance), sR = arrayOf(sigmaReflectance);
    if (!R) throw py::value_error("a canopy fit needs the reflectance");
    const MeasuredArguments measured = measuredArguments(wavelength, bands, fwhm, percent, valuesPerSpectrum({&R}));
    for (auto* a : {&R, &sR}) reorder(*a, measured.order);
    // An array that is not 2-D gets a count of 0 here merely to avoid asking for rows it may lack;
    // the check below then refuses it by its number of dimensions. A reflectance of shape (500,
    // 120) gives 500 spectra and needs 120 wavelengths, and a sigma must have that same shape.
    const py::ssize_t count = R->ndim() == 2 ? R->shape(0) : 0;
    for (const auto* a : {&R, &sR})
        if (*a && ((*a)->ndim() != 2 || (*a)->shape(0) != count || (*a)->shape(1) != measured.wavelength.size()))
            throw py::value_error("fit_batch takes arrays of shape (spectra, bands) with one "
                                  "row per spectrum and bands = len(wavelength) = " +
                                  std::to_string(measured.wavelength.size()));
    // The names are matched to rows by position, so their number has to equal the number of rows
    // before spectrumName is asked for row k.
    if (!names.is_none() && py::len(names) != static_cast<std::size_t>(count))
        throw py::value_error("names has " + std::to_string(py::len(names)) + " names for " +
                              std::to_string(count) + " spectra");
    const int threadCount = threadsArgument(threads);
    const CanopyFitSettings settings =
        canopySettingsOf({free, fixed, exclude, use, bounds, checkRanges, leafAngles, hotSpotRule, soil, coefficients});
    const CoefficientSpectra spectra = spectraOf(coefficients);
    // Worked out from the settings and not from a fitted row, so the columns are the same whatever
    // happens to the rows, and a refused row's result is made for the same unknowns that
    // estimateOf later looks up.
    const std::vector<CanopyUnknown> unknowns = canopyUnknowns(settings);
    std::vector<CanopyFitResult> results(static_cast<std::size_t>(count));
    std::vector<std::string> spectrumNames(static_cast<std::size_t>(count));
    for (py::ssize_t k = 0; k < count; ++k)
        spectrumNames[static_cast<std::size_t>(k)] = spectrumName(names, firstSpectrum, k);
    // Fills the places of the transmittance and its sigma, since the rows are passed as
    // reflectance, transmittance, then the two sigmas.
    const std::optional<Array> none;
    // The first function builds a fitter when asked and the second makes a refused row's result
    // from its reason. Both refer to locals of this function, which stay alive until the call
    // returns. The columns below are read from results after that.
    fitBatchRows(
        measured, {R, none, sR, none}, spectrumNames, threadCount, results,
        [&] { return std::make_unique<const CanopyFitter>(spectra, settings, threadCount); },
        [&](const std::string& refusal) { return unfittedCanopyResult(unknowns, FitStatus::Refused, refusal); });

    py::dict columns;
    // Makes one array with a number for each spectrum, in row order, by applying valueOf to the
    // results. The functions passed in hold references to loop variables, which is sound because
    // column uses them before it returns and does not keep them.
    auto column = [&](const std::string& name, auto valueOf) {
        Array values(count);
        for (py::ssize_t k = 0; k < count; ++k) values.mutable_data()[k] = valueOf(results[static_cast<std::size_t>(k)]);
        columns[py::str(name)] = values;
    };
    for (const ParameterInfo& info : kParameterTable)
        column(std::string(info.field), [&info](const CanopyFitResult& r) { return r.leaf.*info.member; });
    for (const CanopyParameterInfo& info : kCanopyParameterTable)
        column(std::string(info.field), [&info](const CanopyFitResult& r) { return r.canopy.*info.member; });
    // Standard errors get a column for the unknowns alone; a held parameter has its value column
    // and no "_se".
    for (const CanopyUnknown& x : unknowns)
        column(std::string(unknownName(x)) + "_se",
               [&x](const CanopyFitResult& r) { return estimateOf(r, x).standardError; });
    for (const ContentField& field : kContentFields) {
        column(field.name, [&field](const CanopyFitResult& r) { return (r.*field.estimate).value; });
        column(std::string(field.name) + "_se",
               [&field](const CanopyFitResult& r) { return (r.*field.estimate).standardError; });
    }
    py::list status;
    for (const CanopyFitResult& r : results) status.append(statusOf(r));
    // numpy builds the text array from the finished list, so its item width follows the longest
    // status, reasons included.
    columns["status"] = py::module_::import("numpy").attr("array")(status);
    // The two counts are filled by hand as 32-bit integers, because column would store them in the
    // same array type as the measured quantities.
    py::array_t<std::int32_t> samples(count), evaluations(count);
    for (py::ssize_t k = 0; k < count; ++k) {
        samples.mutable_data()[k] = results[static_cast<std::size_t>(k)].samples;
        evaluations.mutable_data()[k] = results[static_cast<std::size_t>(k)].evaluations;
    }
    columns["samples"] = samples;
    columns["evaluations"] = evaluations;
    column("rmse", [](const CanopyFitResult& r) { return r.rmse; });
    column("cost", [](const CanopyFitResult& r) { return r.cost; });
    return columns;
}

}  // namespace

// pybind11 matches the py::arg entries to the C++ parameters by position, so each list must follow
// its function's signature. The two differ: threads comes last in canopyFit, but directly after
// percent in canopyFitBatch. What follows py::kw_only must be named by the caller.
void addCanopyFitFunctions(py::module_& m) {
    m.def("canopy_fit", &canopyFit, py::arg("wavelength"), py::arg("reflectance") = py::none(), py::kw_only(),
          py::arg("free") = py::none(), py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("coefficients") = py::none(),
          py::arg("check_ranges") = true, py::arg("percent") = false, py::arg("use") = py::none(),
          py::arg("bounds") = py::none(), py::arg("bands") = py::none(), py::arg("fwhm") = py::none(),
          py::arg("leaf_angles") = py::none(), py::arg("hot_spot_rule") = py::none(), py::arg("soil") = py::none(),
          py::arg("threads") = py::none(), "One canopy's reflectance fitted: help(foliara.fit), canopy=True.");
    m.def("canopy_fit_batch", &canopyFitBatch, py::arg("wavelength"), py::arg("reflectance") = py::none(),
          py::kw_only(), py::arg("free") = py::none(), py::arg("fixed") = py::none(), py::arg("exclude") = py::none(),
          py::arg("sigma_reflectance") = py::none(), py::arg("coefficients") = py::none(),
          py::arg("check_ranges") = true, py::arg("percent") = false, py::arg("threads") = py::none(),
          py::arg("use") = py::none(), py::arg("bounds") = py::none(), py::arg("first_spectrum") = 0,
          py::arg("names") = py::none(), py::arg("bands") = py::none(), py::arg("fwhm") = py::none(),
          py::arg("leaf_angles") = py::none(), py::arg("hot_spot_rule") = py::none(), py::arg("soil") = py::none(),
          "Many canopies' reflectance fitted on all cores: help(foliara.fit_batch), canopy=True.");
}

}  // namespace foliara
