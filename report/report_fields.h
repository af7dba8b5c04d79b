#pragma once
// The names of what fits and calibrations report, one table each, in the
// order of the JSON reports: the JSON writers (report/fit_report.h,
// report/calibration_report.h) and Python's result dicts take their names
// and values from here, so that the two agree.

#include <array>
#include <string_view>

#include "inversion/calibration.h"
#include "inversion/spectrum_fit.h"
#include "model/model_error.h"

namespace foliara {

enum class FieldKind { Number, Integer, Flag, Text };

// A fit's scalars, after its source.
struct FitField {
    std::string_view name;
    FieldKind kind;
    double (*number)(const FitResult&);  // Number, Integer
};

inline constexpr std::array kFitFields = {
    FitField{"status", FieldKind::Text, nullptr},  // statusText
    FitField{"reflectance_samples", FieldKind::Integer, [](const FitResult& r) { return double(r.reflectanceSamples); }},
    FitField{"transmittance_samples", FieldKind::Integer, [](const FitResult& r) { return double(r.transmittanceSamples); }},
    FitField{"rmse_R", FieldKind::Number, [](const FitResult& r) { return r.rmseReflectance; }},
    FitField{"rmse_T", FieldKind::Number, [](const FitResult& r) { return r.rmseTransmittance; }},
    FitField{"cost", FieldKind::Number, [](const FitResult& r) { return r.cost; }},
    FitField{"evaluations", FieldKind::Integer, [](const FitResult& r) { return double(r.evaluations); }},
    FitField{"iterations", FieldKind::Integer, [](const FitResult& r) { return double(r.iterations); }},
    FitField{"surface_reflectance", FieldKind::Number, [](const FitResult& r) { return r.surfaceReflectance.value; }},
    FitField{"surface_reflectance_se", FieldKind::Number,
             [](const FitResult& r) { return r.surfaceReflectance.standardError; }},
};

// A calibration's top-level entries; the last kinds are the nested ones.
enum class CalibrationFieldKind { Number, Integer, Flag, FreeSpectra, CrossValidation, Notes, ModelError, StructurePrior, Leaves };

struct CalibrationField {
    std::string_view name;
    CalibrationFieldKind kind;
    double (*number)(const CalibrationResult&);  // Number, Integer, Flag (0 or 1)
};

inline constexpr std::array kCalibrationFields = {
    CalibrationField{"cell_diameter_um", CalibrationFieldKind::Number, [](const CalibrationResult& r) { return r.cellDiameter; }},
    CalibrationField{"cell_diameter_estimated", CalibrationFieldKind::Flag,
                     [](const CalibrationResult& r) { return double(r.diameterEstimated); }},
    CalibrationField{"free_spectra", CalibrationFieldKind::FreeSpectra, nullptr},
    CalibrationField{"free_coefficients", CalibrationFieldKind::Integer,
                     [](const CalibrationResult& r) { return double(r.freeCoefficients); }},
    CalibrationField{"smoothness", CalibrationFieldKind::Number, [](const CalibrationResult& r) { return r.smoothness; }},
    CalibrationField{"smoothness_chosen_by_cross_validation", CalibrationFieldKind::Flag,
                     [](const CalibrationResult& r) { return double(r.smoothnessChosen); }},
    CalibrationField{"cross_validation", CalibrationFieldKind::CrossValidation, nullptr},
    CalibrationField{"rounds", CalibrationFieldKind::Integer, [](const CalibrationResult& r) { return double(r.rounds); }},
    CalibrationField{"converged", CalibrationFieldKind::Flag, [](const CalibrationResult& r) { return double(r.converged); }},
    CalibrationField{"cost", CalibrationFieldKind::Number, [](const CalibrationResult& r) { return r.cost; }},
    CalibrationField{"notes", CalibrationFieldKind::Notes, nullptr},
    CalibrationField{"model_error", CalibrationFieldKind::ModelError, nullptr},
    // null where the leaves gave none; else terms (kStructureTerms' names),
    // mean, covariance (a row a term) and weight.
    CalibrationField{"structure_prior", CalibrationFieldKind::StructurePrior, nullptr},
    CalibrationField{"leaves", CalibrationFieldKind::Leaves, nullptr},
};

// A named member of a record: a field of a nested report entry.
template <typename Record, typename Value>
struct NamedMember {
    std::string_view name;
    Value Record::*member;
};

using CrossValidationField = NamedMember<CrossValidationPoint, double>;
using ModelErrorLength = NamedMember<ModelErrorSpectrum, double>;
using ModelErrorSigma = NamedMember<ModelErrorSpectrum, SampleArray>;
using LeafText = NamedMember<CalibratedLeaf, std::string>;
using LeafNumber = NamedMember<CalibratedLeaf, double>;

inline constexpr std::array kCrossValidationFields = {
    CrossValidationField{"smoothness", &CrossValidationPoint::smoothness},
    CrossValidationField{"median_rmse_R", &CrossValidationPoint::medianRmseReflectance},
    CrossValidationField{"median_rmse_T", &CrossValidationPoint::medianRmseTransmittance},
    CrossValidationField{"rmse", &CrossValidationPoint::rmse},
};

inline constexpr std::array kModelErrorLengths = {
    ModelErrorLength{"correlation_length_R_nm", &ModelErrorSpectrum::correlationReflectance},
    ModelErrorLength{"correlation_length_T_nm", &ModelErrorSpectrum::correlationTransmittance},
};
inline constexpr std::array kModelErrorSigmas = {
    ModelErrorSigma{"sigma_R", &ModelErrorSpectrum::reflectance},
    ModelErrorSigma{"sigma_T", &ModelErrorSpectrum::transmittance},
};

// A calibrated leaf: its texts, its numbers, then its parameters and the
// names of those at a bound.
inline constexpr std::array kLeafTexts = {
    LeafText{"source", &CalibratedLeaf::source},
    LeafText{"group", &CalibratedLeaf::group},
};
inline constexpr std::array kLeafNumbers = {
    LeafNumber{"rmse_R_before", &CalibratedLeaf::rmseReflectanceBefore},
    LeafNumber{"rmse_T_before", &CalibratedLeaf::rmseTransmittanceBefore},
    LeafNumber{"rmse_R_after", &CalibratedLeaf::rmseReflectanceAfter},
    LeafNumber{"rmse_T_after", &CalibratedLeaf::rmseTransmittanceAfter},
    LeafNumber{"surface_reflectance", &CalibratedLeaf::surfaceReflectance},
};
inline constexpr std::string_view kLeafParameters = "parameters";
inline constexpr std::string_view kLeafAtBound = "at_bound";

// The end of its bounds that a parameter at a bound lies on: "lower" or "upper".
inline std::string_view boundSide(const ParameterBounds& bounds, double value) {
    return value - bounds.lower <= bounds.upper - value ? "lower" : "upper";
}

// The names of the spectra a calibration estimated: by the contents that
// weight them, as the reports of fits name them.
std::vector<std::string> freeSpectrumNames(const CalibrationSettings& settings);

}  // namespace foliara
