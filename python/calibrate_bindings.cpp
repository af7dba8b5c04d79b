// foliara.calibrate: the five spectra, one cell diameter and each leaf's
// structure from measured leaves of known contents, as foliara-cli calibrate.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/calibration_leaves.h"
#include "data/coefficient_set.h"
#include "data/coefficient_spectra.h"
#include "data/wavelength_window_list.h"
#include "inversion/calibration.h"
#include "inversion/calibration_report.h"
#include "python/module_arguments.h"

namespace py = pybind11;

namespace foliara {
namespace {

// Copies the samples into an array NumPy owns, so it outlives the result it came from. The array
// has room for kSampleCount values, which values must not exceed.
py::array_t<double> arrayOf(const SampleArray& values) {
    py::array_t<double> out(kSampleCount);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// A lone string counts as a list of one name; anything else must convert to a list of strings, or
// the cast throws.
std::vector<std::string> namesOf(const py::object& names) {
    if (py::isinstance<py::str>(names)) return {names.cast<std::string>()};
    return names.cast<std::vector<std::string>>();
}

// Checks the Python arguments in turn and throws ValueError with the argument's name at the first
// value out of range. None for spectra, use or exclude, and "auto" for smoothness, leave the
// default that CalibrationSettings already holds.
CalibrationSettings settingsOf(const py::object& spectra, bool freeStated, const py::object& smoothness, int folds,
                               const py::object& use, const py::object& exclude, bool floor,
                               double cellDiameter, bool fixDiameter, int threads) {
    CalibrationSettings settings;
    if (!spectra.is_none()) {
        // Cleared first, so that only the named spectra are estimated; an empty list therefore
        // frees none.
        settings.freeSpectra.fill(false);
        for (const std::string& name : namesOf(spectra)) {
            const SpectrumInfo* info = findSpectrum(name);
            if (info == nullptr) throw py::value_error("spectra: unknown spectrum \"" + name + "\" (" + defaultFileList() + " without .dat)");
            // The flags follow the order of kAbsorbers, so the name is matched through its
            // spectrum member and not by its place in the spectrum table. Naming a spectrum twice
            // just sets its flag again.
            for (std::size_t j = 0; j < kSpectrumCount; ++j)
                if (kAbsorbers[j].spectrum == info->spectrum) settings.freeSpectra[j] = true;
        }
    }
    // Unless free_stated is given, the entries the built-in tables state are held and not
    // estimated.
    if (!freeStated) settings.held = statedEntryMask();
    // The type is tested before the text, because casting a number to a string would throw. Any
    // string but "auto" goes on to the cast to double and fails there.
    if (!(py::isinstance<py::str>(smoothness) && smoothness.cast<std::string>() == "auto")) {
        double value = smoothness.cast<double>();
        // Written as a negated comparison because NaN fails every comparison: value < 0 would let
        // it through. Infinity needs the second test, and 0 is accepted.
        if (!(value >= 0) || !std::isfinite(value)) throw py::value_error("smoothness: \"auto\" or a number, 0 or more");
        settings.smoothness = value;
    }
    if (folds < 2) throw py::value_error("folds must be 2 or more");
    settings.folds = folds;
    if (!use.is_none()) {
        std::string u = use.cast<std::string>();
        // The match is exact, so "rt" or "TR" is refused.
        if (u == "R") settings.use = FitQuantities::Reflectance;
        else if (u == "T") settings.use = FitQuantities::Transmittance;
        else if (u == "RT") settings.use = FitQuantities::Both;
        else throw py::value_error("use: \"R\", \"T\" or \"RT\"");
    }
    if (!exclude.is_none()) {
        // Takes either the command line's text form or a list of pairs: [(1400, 1500)] adds one
        // window from 1400 to 1500 nm.
        if (py::isinstance<py::str>(exclude)) {
            try {
                settings.exclude = parseWindowList(exclude.cast<std::string>());
            } catch (const WindowListError& e) {
                throw py::value_error("exclude: \"" + e.part + "\" is not a window FIRST:LAST in nm");
            }
        } else {
            for (const auto& pair : exclude.cast<std::vector<std::pair<double, double>>>())
                settings.exclude.push_back({pair.first, pair.second});
        }
    }
    settings.floorAtZero = floor;
    if (!(cellDiameter > 0) || !std::isfinite(cellDiameter)) throw py::value_error("cell_diameter must be positive");
    settings.start.cellDiameter = cellDiameter;
    // The sense is reversed here: fix_diameter=True means the diameter is not free, and
    // cell_diameter is then more than a starting value.
    settings.diameterFree = !fixDiameter;
    settings.threads = threads;
    return settings;
}

// Runs the whole calibration for Python: checks the settings, reads the leaves, calibrates, writes
// the folder if one is asked for and builds the dict. Settings come first so that a bad argument
// is reported before any file is read. If writing fails, the call raises and the caller gets no
// result.
py::dict calibrateLeaves(const std::string& contents, const py::object& output, const py::object& measured,
                         const py::object& spectra, bool freeStated, const py::object& smoothness, int folds,
                         const py::object& use, const py::object& exclude, bool floor, double cellDiameter,
                         bool fixDiameter, const std::string& groupColumn, int threads) {
    CalibrationSettings settings =
        settingsOf(spectra, freeStated, smoothness, folds, use, exclude, floor, cellDiameter, fixDiameter, threads);
    ContentsTableOptions options;
    options.groupColumn = groupColumn;
    options.read = {false, "percent=True"};
    // None and an empty list reach the reader alike, as an empty list of names.
    std::vector<std::string> only = measured.is_none() ? std::vector<std::string>{} : namesOf(measured);
    std::vector<MeasuredLeaf> leaves;
    try {
        leaves = readCalibrationLeaves(contents, only, options);
    } catch (const CalibrationLeavesError& e) {
        if (e.fileError) throw py::value_error(e.message);  // OSError would lose the column
        throw py::value_error(e.message);
    }
    CalibrationResult result;
    std::string failure;
    {
        // Other Python threads can run during the calibration, so nothing in this block may touch
        // a Python object; leaves and settings are plain C++ data by now. A failure leaves the
        // block as text and becomes a ValueError once the lock is held again.
        py::gil_scoped_release unlocked;
        try {
            result = calibrate(leaves, builtinSpectra(), settings);
        } catch (const CalibrationError& e) {
            failure = e.message;
        }
    }
    if (!failure.empty()) throw py::value_error(failure);
    if (!output.is_none()) {
        // Going through Python's str() lets output be a pathlib.Path as well as a string.
        std::string folder = py::str(output).cast<std::string>();
        // The returned optional holds a message on failure and is empty on success. Both reports
        // are made from the same result and settings as the coefficients beside them.
        if (auto failed = writeCoefficientSet(folder, result.spectra, {result.cellDiameter, result.modelError},
                                              {{"calibration.json", calibrationJson(result, settings)},
                                               {"calibration.txt", calibrationText(result, settings)}}))
            throw py::value_error(*failed);
    }
    py::dict coefficients;
    // Each table row pairs a name with a pointer to member, which picks that spectrum out of the
    // result; a row added to the table appears in the dict by itself.
    for (const SpectrumInfo& info : kSpectrumTable) coefficients[py::str(std::string(info.name))] = arrayOf(result.spectra.*info.spectrum);
    py::dict error;
    error["sigma_reflectance"] = arrayOf(result.modelError.reflectance);
    error["sigma_transmittance"] = arrayOf(result.modelError.transmittance);
    error["correlation_length_reflectance_nm"] = result.modelError.correlationReflectance;
    error["correlation_length_transmittance_nm"] = result.modelError.correlationTransmittance;
    py::list crossValidation;
    for (const CrossValidationPoint& p : result.crossValidation) {
        py::dict point;
        point["smoothness"] = p.smoothness;
        point["median_rmse_R"] = p.medianRmseReflectance;
        point["median_rmse_T"] = p.medianRmseTransmittance;
        point["rmse"] = p.rmse;
        crossValidation.append(point);
    }
    py::list leafList;
    for (const CalibratedLeaf& leaf : result.leaves) {
        py::dict d;
        d["source"] = leaf.source;
        d["group"] = leaf.group;
        py::dict parameters;
        py::list atBound;
        // atBound runs parallel to kParameterTable, so k must mean the same parameter in both.
        // Every parameter goes into the dict; at_bound lists only the flagged names and is empty
        // when none is.
        for (std::size_t k = 0; k < kParameterTable.size(); ++k) {
            parameters[py::str(std::string(kParameterTable[k].field))] = leaf.parameters.*kParameterTable[k].member;
            if (leaf.atBound[k]) atBound.append(std::string(kParameterTable[k].field));
        }
        d["parameters"] = parameters;
        d["at_bound"] = atBound;
        d["rmse_R_before"] = leaf.rmseReflectanceBefore;
        d["rmse_T_before"] = leaf.rmseTransmittanceBefore;
        d["rmse_R_after"] = leaf.rmseReflectanceAfter;
        d["rmse_T_after"] = leaf.rmseTransmittanceAfter;
        leafList.append(d);
    }
    py::dict out;
    out["coefficients"] = coefficients;
    out["cell_diameter"] = result.cellDiameter;
    out["cell_diameter_estimated"] = result.diameterEstimated;
    // Taken from the result, because under "auto" settingsOf never stores a smoothness.
    out["smoothness"] = result.smoothness;
    out["cross_validation"] = crossValidation;
    out["model_error"] = error;
    out["leaves"] = leafList;
    out["rounds"] = result.rounds;
    out["converged"] = result.converged;
    out["notes"] = result.notes;
    return out;
}

}  // namespace

void addCalibrateFunction(py::module_& m) {
    // pybind11 matches these arguments to calibrateLeaves by position, so their order must follow
    // its parameter list. Everything after contents is keyword-only. The lock is not released for
    // the whole call, since the function handles Python objects before and after the calibration.
    m.def("calibrate", &calibrateLeaves, py::arg("contents"), py::kw_only(), py::arg("output") = py::none(),
          py::arg("measured") = py::none(), py::arg("spectra") = py::none(), py::arg("free_stated") = false,
          py::arg("smoothness") = "auto", py::arg("folds") = 4, py::arg("use") = py::none(),
          py::arg("exclude") = py::none(), py::arg("floor") = true, py::arg("cell_diameter") = 40.0,
          py::arg("fix_diameter") = false, py::arg("group_column") = "species", py::arg("threads") = 0,
          "The five specific-absorption spectra, one cell diameter and each leaf's structure from "
          "measured leaves of known contents, as foliara-cli calibrate: contents is the table (one row "
          "a leaf, its column 'file' naming the spectrum beside it); output=DIR writes the folder that "
          "coefficients=DIR and --coefficients DIR read. spectra: the names to estimate (default all "
          "five); free_stated=True frees the built-in tables' stated entries; smoothness 'auto' "
          "(cross-validation grouped by group_column) or a number. Returns a dict: coefficients, "
          "cell_diameter, smoothness, cross_validation, model_error, leaves, rounds, converged, notes.");
}

}  // namespace foliara
