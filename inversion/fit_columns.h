#pragma once
// The columns of a table of fits besides the parameters and their standard
// errors, with their units and long names, and the fit's configuration as
// text: one table for the netCDF fits of foliara-cli fit and for the
// datasets of the Python package, so that one reads like the other.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inversion/fit_settings.h"
#include "inversion/spectrum_fit.h"

namespace foliara {

enum class FitColumnKind { Text, Integer, Number };

struct FitColumnInfo {
    std::string_view name;
    std::string_view unit;  // empty for the text column, which has none
    std::string_view longName;
    FitColumnKind kind;
    double (*value)(const FitResult& result);  // Integer and Number columns
};

// In the order the tables hold them, after the parameters and <name>_se;
// status is the text of statusText.
inline constexpr FitColumnInfo kFitColumnTable[] = {
    {"status", "", "how the fit ended", FitColumnKind::Text, nullptr},
    {"samples", "1", "measured samples the fit used", FitColumnKind::Integer,
     [](const FitResult& r) { return double(r.reflectanceSamples + r.transmittanceSamples); }},
    {"rmse_R", "1", "root mean square residual of the reflectance", FitColumnKind::Number,
     [](const FitResult& r) { return r.rmseReflectance; }},
    {"rmse_T", "1", "root mean square residual of the transmittance", FitColumnKind::Number,
     [](const FitResult& r) { return r.rmseTransmittance; }},
    {"cost", "1", "final cost of the least-squares fit", FitColumnKind::Number,
     [](const FitResult& r) { return r.cost; }},
    {"evaluations", "1", "model evaluations of the fit", FitColumnKind::Integer,
     [](const FitResult& r) { return double(r.evaluations); }},
    {"surface_reflectance", "1", "reflectance of the leaf's surface added to the model's", FitColumnKind::Number,
     [](const FitResult& r) { return r.surfaceReflectance.value; }},
    {"surface_reflectance_se", "1", "standard error of the surface reflectance", FitColumnKind::Number,
     [](const FitResult& r) { return r.surfaceReflectance.standardError; }},
};

// "standard error of the chlorophyll content": the long name of <name>_se.
std::string standardErrorLongName(const ParameterInfo& info);

// fit_free (the free parameters' names, comma-separated), fit_use (R, T, RT
// or "available": what each spectrum has), fit_exclude (first:last windows
// in nm, or "none"), fit_bounds ("valid ranges" or "physical domain"),
// fit_surface_reflectance ("free" or the value held) and fit_prior ("none",
// or "set, weight W": the coefficient set's structure prior and the weak
// limits on the contents that come with it).
std::vector<std::pair<std::string, std::string>> fitConfiguration(const FitSettings& settings);

// A fitted value and its standard error as a reader is shown them (the
// window's results box, plot --fit): five and two significant digits, as
// many as the standard errors of a typical fit make meaningful.
std::string shownValue(double value);
std::string shownStandardError(double error);
// "5e-05", "0.00123": an RMSE with five decimals.
std::string shownRmse(double rmse);

}  // namespace foliara
