/*
 * Builds the JSON text of a batch of fits by appending to one string. What the fits share comes
 * first: units, free parameters, cell diameter, the kind of standard errors and the prior. One
 * object per record follows, with its scalars, its parameters and the matrices of the free ones.
 * Names are taken from the shared parameter and field tables, and jsonNumber turns a non-finite
 * value into null.
 */
#include "report/fit_report.h"

#include <cmath>

#include "report/json_text.h"
#include "report/report_fields.h"

namespace foliara {
namespace {

// "none", or the set's prior: its weight, and each term's mean and standard deviation.
std::string priorJson(const StructurePrior& prior) {
    if (!prior.present) return jsonString("none");
    std::string json = "{\"source\": \"set\", \"weight\": " + jsonNumber(prior.weight) + ", \"terms\": {";
    // The covariance is stored row by row, so term t's variance is the diagonal element t *
    // kStructureTermCount + t, and its root is the standard deviation.
    for (std::size_t t = 0; t < kStructureTermCount; ++t)
        json += (t ? ", " : "") + jsonString(std::string(kStructureTerms[t].name)) +
                ": {\"mean\": " + jsonNumber(prior.mean[t]) +
                ", \"sd\": " + jsonNumber(std::sqrt(prior.covariance[t * kStructureTermCount + t])) + "}";
    return json + "}}";
}

}  // namespace

std::string fitsJson(const std::vector<FitRecord>& records, const FitSettings& settings, ContentUnits units) {
    std::string json = "{\n  \"units\": {";
    for (std::size_t k = 0; k < kParameterCount; ++k)
        json += (k ? ", " : "") + jsonString(std::string(kParameterTable[k].field)) + ": " +
                jsonString(unitText(k, units));
    json += "},\n  \"free\": [";
    // A flag rather than k decides the comma, because the first free parameter need not be the
    // table's first: with only k = 3 and k = 5 free, k = 3 must get none.
    bool first = true;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) {
            json += (first ? "" : ", ") + jsonString(std::string(kParameterTable[k].field));
            first = false;
        }
    json += "],\n  \"cell_diameter_um\": " + jsonNumber(settings.values.cellDiameter);
    json += std::string(",\n  \"standard_errors\": ") +
            (settings.modelError.present ? "\"include the model's error\"" : "\"assume a perfect model\"");
    json += ",\n  \"prior\": " + priorJson(settings.prior);
    json += ",\n  \"spectra\": [";
    for (std::size_t s = 0; s < records.size(); ++s) {
        const FitResult& r = records[s].result;
        json += s ? ",\n    {" : "\n    {";
        json += "\"source\": " + jsonString(records[s].source);
        for (const FitField& field : kFitFields) {
            json += ", " + jsonString(std::string(field.name)) + ": ";
            // Text is tested first because its row has a null number function; the value comes
            // from statusText instead.
            if (field.kind == FieldKind::Text) json += jsonString(statusText(r));
            else if (field.kind == FieldKind::Integer) json += std::to_string(static_cast<long long>(field.number(r)));
            else json += jsonNumber(field.number(r));
        }
        json += ",\n     \"parameters\": {";
        for (std::size_t k = 0; k < kParameterCount; ++k) {
            const ParameterEstimate& e = r.estimates[k];
            json += (k ? ",\n       " : "\n       ") + jsonString(std::string(kParameterTable[k].field)) +
                    ": {\"value\": " + jsonNumber(givenValue(k, e.value, units)) +
                    ", \"free\": " + (e.free ? "true" : "false");
            if (e.free)
                json += ", \"standard_error\": " + jsonNumber(givenValue(k, e.standardError, units)) +
                        ", \"at_bound\": " + (e.atBound ? "true" : "false") +
                        ", \"identifiable\": " + (e.identifiable ? "true" : "false");
            // The side is judged on the estimate before its unit conversion, since the bounds are
            // not converted here either.
            if (e.free && e.atBound)
                json += ", \"bound\": " + jsonString(std::string(boundSide(settings.bounds[k], e.value)));
            json += "}";
        }
        json += "}";
        json += ",\n     \"hold_to_identify\": [";
        for (std::size_t k = 0; k < r.parametersToHold.size(); ++k)
            json += (k ? ", " : "") +
                    jsonString(std::string(kParameterTable[static_cast<std::size_t>(r.parametersToHold[k])].field));
        json += "]";
        // Both matrices are p by p over the free parameters, row by row, and freeIndices leads
        // from a row or column back to the parameter table. With p = 0 each is written as an empty
        // array.
        const std::size_t p = r.freeIndices.size();
        for (const auto& [name, matrix] : {std::pair{"covariance", &r.covariance},
                                           std::pair{"correlation", &r.correlation}}) {
            json += ",\n     \"" + std::string(name) + "\": [";
            // A covariance carries the units of both parameters; a correlation none.
            const bool scaled = matrix == &r.covariance;
            for (std::size_t a = 0; a < p; ++a) {
                json += a ? ", [" : "[";
                for (std::size_t b = 0; b < p; ++b) {
                    double value = (*matrix)[a * p + b];
                    // Converted once for each of the two parameters: if a's unit multiplies by 10
                    // and b's by 2, the element grows by 20. This needs givenValue to be a plain
                    // factor without an offset.
                    if (scaled)
                        value = givenValue(r.freeIndices[b], givenValue(r.freeIndices[a], value, units), units);
                    json += (b ? ", " : "") + jsonNumber(value);
                }
                json += "]";
            }
            json += "]";
        }
        json += "}";
    }
    json += "\n  ]\n}\n";
    return json;
}

}  // namespace foliara
