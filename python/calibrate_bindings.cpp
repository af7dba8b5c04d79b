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
#include "inversion/calibration.h"
#include "inversion/calibration_gain.h"
#include "report/calibration_report.h"
#include "report/report_fields.h"
#include "python/module_arguments.h"
#include "python/option_keywords.h"
#include "settings/calibration_settings_from.h"
#include "settings/option_values.h"

namespace py = pybind11;

namespace foliara {
namespace {

// Copies the samples into an array that NumPy owns, so the dict returned to Python outlives the
// CalibrationResult it was made from. The length is fixed at kSampleCount, which must match the
// size of a SampleArray.
py::array_t<double> arrayOf(const SampleArray& values) {
    py::array_t<double> out(kSampleCount);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// The names in the tables are string views, and indexing a dict needs a Python object, so the text
// is copied once on the way.
py::str key(std::string_view name) { return py::str(std::string(name)); }

// The tables pair a name with a pointer to member, so a row added to kLeafTexts or kLeafNumbers
// shows up in the dict without a change here. Parameters and the bounds they ended on are nested
// under keys of their own.
py::dict leafDict(const CalibratedLeaf& leaf) {
    py::dict d;
    for (const LeafText& text : kLeafTexts) d[key(text.name)] = leaf.*text.member;
    for (const LeafNumber& number : kLeafNumbers) d[key(number.name)] = leaf.*number.member;
    py::dict parameters;
    py::list atBound;
    // One index runs over the parameter table and the atBound flags, so the flags must be in the
    // table's order.
    for (std::size_t k = 0; k < kParameterTable.size(); ++k) {
        parameters[key(kParameterTable[k].field)] = leaf.parameters.*kParameterTable[k].member;
        // Flags become names: the list holds just the parameters that are flagged and is empty
        // when there are none.
        if (leaf.atBound[k]) atBound.append(std::string(kParameterTable[k].field));
    }
    d[key(kLeafParameters)] = parameters;
    d[key(kLeafAtBound)] = atBound;
    return d;
}

// An entry of the result dict, named and made as calibration.json has it.
py::object fieldObject(const CalibrationField& field, const CalibrationResult& r, const CalibrationSettings& settings) {
    // The field's kind decides the Python type. The first three kinds read one number through
    // field.number; the others build their value from the result's members or, for the free
    // spectra, from the settings.
    switch (field.kind) {
    case CalibrationFieldKind::Number: return py::float_(field.number(r));
    // The cast to long long makes a count of 4 come out as the Python int 4 rather than the float
    // 4.0.
    case CalibrationFieldKind::Integer: return py::int_(static_cast<long long>(field.number(r)));
    // A flag is stored as a number, and anything but zero is True.
    case CalibrationFieldKind::Flag: return py::bool_(field.number(r) != 0);
    // The names come from the settings because they say what was asked to vary; this case is why
    // the function takes the settings at all.
    case CalibrationFieldKind::FreeSpectra: return py::cast(freeSpectrumNames(settings));
    case CalibrationFieldKind::Notes: return py::cast(r.notes);
    case CalibrationFieldKind::CrossValidation: {
        // Without cross-validation points the entry is an empty list, not None.
        py::list points;
        for (const CrossValidationPoint& p : r.crossValidation) {
            py::dict point;
            for (const CrossValidationField& f : kCrossValidationFields) point[key(f.name)] = p.*f.member;
            points.append(point);
        }
        return points;
    }
    case CalibrationFieldKind::ModelError: {
        py::dict error;
        // The correlation lengths are scalars, while the sigmas in the next loop are spectra and
        // need arrayOf.
        for (const ModelErrorLength& length : kModelErrorLengths) error[key(length.name)] = r.modelError.*length.member;
        for (const ModelErrorSigma& sigma : kModelErrorSigmas) error[key(sigma.name)] = arrayOf(r.modelError.*sigma.member);
        return error;
    }
    case CalibrationFieldKind::StructurePrior: {
        // Tested before the mean and covariance are read, so a result without a prior gives None
        // instead of a dict of unset numbers.
        if (!r.prior.present) return py::none();
        constexpr std::size_t m = kStructureTermCount;
        py::list terms, mean, covariance;
        for (std::size_t t = 0; t < m; ++t) {
            terms.append(std::string(kStructureTerms[t].name));
            mean.append(r.prior.mean[t]);
            py::list row;
            // The covariance is stored flat, row by row. With m = 3, the element at row 1, column
            // 2 is at 1 * 3 + 2 = 5; here it is unfolded into a list of rows in the order of
            // terms.
            for (std::size_t c = 0; c < m; ++c) row.append(r.prior.covariance[t * m + c]);
            covariance.append(row);
        }
        py::dict prior;
        prior["terms"] = terms;
        prior["mean"] = mean;
        prior["covariance"] = covariance;
        prior["weight"] = r.prior.weight;
        return prior;
    }
    case CalibrationFieldKind::Leaves: {
        py::list leaves;
        for (const CalibratedLeaf& leaf : r.leaves) leaves.append(leafDict(leaf));
        return leaves;
    }
    }
    // Reached by a kind that none of the cases returns for; the entry is then None.
    return py::none();
}

// Runs in a fixed order: read the options, read the leaves, calibrate, refuse a result without
// gain, write the folder, build the dict. The refusal has to come before the writing, so that a
// rejected calibration leaves no set behind.
py::dict calibrateLeaves(const std::string& contents, const py::object& output, const py::object& measured,
                         const py::object& spectra, const py::object& freeStated, const py::object& smoothness,
                         const py::object& folds, const py::object& use, const py::object& exclude,
                         const py::object& floor, const py::object& cellDiameter, const py::object& fixDiameter,
                         const py::object& groupColumn, const py::object& threads, const py::object& percent,
                         const py::object& content, const py::object& leafFree, const py::object& coefficients,
                         const py::object& units, const py::object& priorWeight,
                         const py::object& surfaceReflectance) {
    // Gathers the keywords under their options so that the settings layer can read them. The
    // contents path and coefficients stay out: the first goes straight to the reader of leaves,
    // the second through spectraOf.
    const OptionRecord options = recordOf({{Option::Output, output},
                                           {Option::Measured, measured},
                                           {Option::Spectra, spectra},
                                           {Option::FreeStated, freeStated},
                                           {Option::Smoothness, smoothness},
                                           {Option::Folds, folds},
                                           {Option::Use, use},
                                           {Option::Exclude, exclude},
                                           {Option::NoFloor, floor},
                                           {Option::CellDiameter, cellDiameter},
                                           {Option::FixDiameter, fixDiameter},
                                           {Option::GroupColumn, groupColumn},
                                           {Option::Threads, threads},
                                           {Option::Percent, percent},
                                           {Option::Content, content},
                                           {Option::LeafFree, leafFree},
                                           {Option::Units, units},
                                           {Option::PriorWeight, priorWeight},
                                           {Option::SurfaceReflectance, surfaceReflectance}});
    // The settings are made before the leaves are read, so an option refused here costs neither
    // the reading nor the calibration.
    const CalibrationSettings settings = calibrationSettingsFrom(options);
    const ContentsTableOptions table =
        contentsOptionsFrom(options, "percent=True", {"units=\"field\"", "units=\"model\""});
    const CoefficientSpectra start = spectraOf(coefficients);
    const std::vector<MeasuredLeaf> leaves = readCalibrationLeaves(contents, measuredLeavesFrom(options), table);
    // Declared outside the unlocked block because the steps after it still need the result.
    CalibrationResult result;
    {
        // The calibration works on C++ values alone, so other Python threads may run meanwhile.
        // The end of the block takes the lock again, also when calibrate throws, before Python
        // objects are created below.
        py::gil_scoped_release unlocked;
        result = calibrate(leaves, start, settings);
    }
    // Spectra that fit their own leaves no better than the start are no set.
    if (auto noGain = noGainMessage(calibrationGain(result), "units=\"field\"")) throw py::value_error(*noGain);
    // Without output= the search finds nothing and no folder is written; the dict is returned
    // either way.
    if (const OptionValue* given = options.find(Option::Output)) {
        const std::string folder = textOf(*given, Option::Output);
        // Both reports are made from the same result and settings as the dict below. A failed
        // write raises ValueError, and the caller then does not get the dict either, although the
        // calibration had finished.
        if (auto failed = writeCoefficientSet(folder, result.spectra, {result.cellDiameter, result.modelError, result.prior},
                                              {{"calibration.json", calibrationJson(result, settings)},
                                               {"calibration.txt", calibrationText(result, settings)}}))
            throw py::value_error(*failed);
    }
    py::dict spectraOut;
    // The arrays are keyed by the names in kSpectrumTable and nested, which keeps them apart from
    // the fields added next.
    for (const SpectrumInfo& info : kSpectrumTable) spectraOut[py::str(std::string(info.name))] = arrayOf(result.spectra.*info.spectrum);
    py::dict out;
    out["coefficients"] = spectraOut;
    // A field named "coefficients" in the table would replace the entry set just above, so that
    // name is taken.
    for (const CalibrationField& field : kCalibrationFields) out[py::str(std::string(field.name))] = fieldObject(field, result, settings);
    return out;
}

}  // namespace

void addCalibrateFunction(py::module_& m) {
    // Python names are bound to the C++ parameters by position. Nearly all of them are py::object,
    // so two swapped entries would still compile and silently exchange their values; a new keyword
    // must go at the same place in both lists. Everything after contents is keyword-only, so
    // callers do not depend on this order.
    m.def("calibrate", &calibrateLeaves, py::arg("contents"), py::kw_only(), py::arg("output") = py::none(),
          py::arg("measured") = py::none(), py::arg("spectra") = py::none(), py::arg("free_stated") = false,
          py::arg("smoothness") = "auto", py::arg("folds") = 4, py::arg("use") = py::none(),
          py::arg("exclude") = py::none(), py::arg("floor") = true, py::arg("cell_diameter") = 40.0,
          py::arg("fix_diameter") = false, py::arg("group_column") = "species", py::arg("threads") = 0,
          py::arg("percent") = false, py::arg("content") = py::none(), py::arg("leaf_free") = py::none(),
          py::arg("coefficients") = py::none(), py::arg("units") = py::none(), py::arg("prior_weight") = 1.0,
          py::arg("surface_reflectance") = py::none(),
          "The specific-absorption spectra, one cell diameter and each leaf's structure from "
          "measured leaves of known contents, as foliara-cli calibrate: contents is the table (one row "
          "a leaf, its column 'file' naming the spectrum beside it); output=DIR writes the folder that "
          "coefficients=DIR and --coefficients DIR read. spectra: the names to estimate (default pigment, "
          "water, ligcell and protein: albino only when named); free_stated=True frees the built-in tables' stated entries; smoothness 'auto' "
          "(cross-validation grouped by group_column) or a number; percent=True reads "
          "spectra in percent; content={parameter: column} takes a content from another column (None: "
          "not measured); leaf_free: the structure estimated per leaf; coefficients: the start "
          "(as for fit); units=\"field\": the columns content= maps are in µg/cm² and g/cm². A calibration "
          "that does not lower the leaves' median RMSE raises ValueError and writes nothing. prior_weight: the "
          "weight of the structure prior learned from the leaves (their contents held) and written with the set "
          "(1: as learned, 0: none). surface_reflectance: \"free\" (None, the default: each leaf's estimated "
          "wherever R is used, as a fit's) or a value from 0 to 1 held (0: none). Returns a dict: coefficients (the five arrays) and the entries of the folder's "
          "calibration.json, by its names: cell_diameter_um, cell_diameter_estimated, free_spectra, "
          "free_coefficients, smoothness, smoothness_chosen_by_cross_validation, cross_validation, rounds, "
          "converged, cost, notes, model_error (correlation_length_R_nm, correlation_length_T_nm, sigma_R, "
          "sigma_T), structure_prior (terms, mean, covariance, weight; None where the leaves gave none), leaves.");
}

}  // namespace foliara
