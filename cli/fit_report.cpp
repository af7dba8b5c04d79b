/*
 * Formats fit results as text: a CSV table from fitsHeader and one fitsRow per record, and a JSON
 * document that fitsJson builds in one pass. outputColumns fixes the CSV column order, which
 * fitsRow repeats by hand, so a change to one needs the same change in the other. Header and rows
 * agree only when both get the same settings, since settings.free decides which _se columns exist.
 * The functions return strings and leave writing to the caller.
 */
#include "cli/fit_report.h"

#include <algorithm>
#include <cmath>

#include "inversion/fit_columns.h"

namespace foliara::cli {
namespace {

const char* const kLeadingColumns[] = {"source", "status", "samples", "rmse_R", "rmse_T"};

std::string number(double value) { return std::isnan(value) ? "nan" : shortestText(value); }

// JSON has no NaN: null stands for "no value".
std::string jsonNumber(double value) { return std::isfinite(value) ? shortestText(value) : "null"; }

// A cell is quoted only if it holds a comma, a quote or a newline, and quotes inside are doubled:
// a,"b" becomes "a,""b""".
std::string csvCell(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> outputColumns(const FitSettings& settings) {
    std::vector<std::string> names(std::begin(kLeadingColumns), std::end(kLeadingColumns));
    for (const ParameterInfo& info : kParameterTable) names.emplace_back(info.field);
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) names.push_back(std::string(kParameterTable[k].field) + "_se");
    names.emplace_back("evaluations");
    return names;
}

}  // namespace

std::vector<std::string> carriedColumnNames(const std::vector<std::string>& carried,
                                            const FitSettings& settings) {
    // Clashes depend on the settings: a carried cellDiameter_se is renamed when cellDiameter is
    // free. The result holds one name per carried name in the same order, so names and cells can
    // be paired by index.
    std::vector<std::string> names = outputColumns(settings);
    std::vector<std::string> carriedNames;
    for (const std::string& name : carried) {
        // cost is a column of the netCDF fits alone; its name is kept free too.
        bool clashes = std::find(names.begin(), names.end(), name) != names.end() ||
                       std::any_of(std::begin(kFitColumnTable), std::end(kFitColumnTable),
                                   [&](const FitColumnInfo& info) { return info.name == name; });
        carriedNames.push_back(clashes ? "input_" + name : name);
    }
    return carriedNames;
}

std::string fitsHeader(const std::vector<std::string>& carried, const FitSettings& settings) {
    std::vector<std::string> names = outputColumns(settings);
    std::string header = "source";
    for (const std::string& name : carriedColumnNames(carried, settings)) header += ',' + csvCell(name);
    // Starts at 1 because source, which is names[0], already stands ahead of the carried columns.
    for (std::size_t k = 1; k < names.size(); ++k) header += ',' + names[k];
    return header + '\n';
}

std::string fitsRow(const FitRecord& record, const FitSettings& settings) {
    const FitResult& r = record.result;
    std::string row = csvCell(record.source);
    // The number of cells is not checked here: the record must hold as many as the header has
    // carried names, or the cells after them shift under the wrong headings.
    for (const std::string& cell : record.carried) row += ',' + csvCell(cell);
    row += ',' + std::string(statusText(r.status));
    row += ',' + std::to_string(r.reflectanceSamples + r.transmittanceSamples);
    row += ',' + number(r.rmseReflectance) + ',' + number(r.rmseTransmittance);
    for (const ParameterEstimate& e : r.estimates) row += ',' + number(e.value);
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) row += ',' + number(r.estimates[k].standardError);
    row += ',' + std::to_string(r.evaluations);
    return row + '\n';
}

std::string fitsJson(const std::vector<FitRecord>& records, const FitSettings& settings) {
    std::string json = "{\n  \"units\": {";
    for (std::size_t k = 0; k < kParameterCount; ++k)
        json += (k ? ", " : "") + jsonString(std::string(kParameterTable[k].field)) + ": " +
                jsonString(std::string(kParameterTable[k].unit));
    json += "},\n  \"free\": [";
    // The comma cannot depend on k as in the other loops, because fixed parameters are skipped: if
    // index 2 is the first free one, k is nonzero but no comma may precede it.
    bool first = true;
    for (std::size_t k = 0; k < kParameterCount; ++k)
        if (settings.free[k]) {
            json += (first ? "" : ", ") + jsonString(std::string(kParameterTable[k].field));
            first = false;
        }
    json += "],\n  \"spectra\": [";
    for (std::size_t s = 0; s < records.size(); ++s) {
        const FitResult& r = records[s].result;
        json += s ? ",\n    {" : "\n    {";
        json += "\"source\": " + jsonString(records[s].source);
        json += ", \"status\": " + jsonString(std::string(statusText(r.status)));
        json += ", \"reflectance_samples\": " + std::to_string(r.reflectanceSamples);
        json += ", \"transmittance_samples\": " + std::to_string(r.transmittanceSamples);
        json += ", \"rmse_R\": " + jsonNumber(r.rmseReflectance);
        json += ", \"rmse_T\": " + jsonNumber(r.rmseTransmittance);
        json += ", \"cost\": " + jsonNumber(r.cost);
        json += ", \"evaluations\": " + std::to_string(r.evaluations);
        json += ", \"iterations\": " + std::to_string(r.iterations);
        json += ",\n     \"parameters\": {";
        for (std::size_t k = 0; k < kParameterCount; ++k) {
            const ParameterEstimate& e = r.estimates[k];
            json += (k ? ",\n       " : "\n       ") + jsonString(std::string(kParameterTable[k].field)) +
                    ": {\"value\": " + jsonNumber(e.value) + ", \"free\": " + (e.free ? "true" : "false");
            // A fixed parameter's object ends after "free"; the three further keys exist only for
            // an estimated one, so a reader of the JSON must test "free" first.
            if (e.free)
                json += ", \"standard_error\": " + jsonNumber(e.standardError) +
                        ", \"at_bound\": " + (e.atBound ? "true" : "false") +
                        ", \"identifiable\": " + (e.identifiable ? "true" : "false");
            json += "}";
        }
        json += "}";
        // Both matrices are stored row by row over the free parameters, p by p values: with p = 2,
        // row 1 column 0 is element 2. With no free parameter each prints as an empty array.
        const std::size_t p = r.freeIndices.size();
        for (const auto& [name, matrix] : {std::pair{"covariance", &r.covariance},
                                           std::pair{"correlation", &r.correlation}}) {
            json += ",\n     \"" + std::string(name) + "\": [";
            for (std::size_t a = 0; a < p; ++a) {
                json += a ? ", [" : "[";
                for (std::size_t b = 0; b < p; ++b) json += (b ? ", " : "") + jsonNumber((*matrix)[a * p + b]);
                json += "]";
            }
            json += "]";
        }
        json += "}";
    }
    json += "\n  ]\n}\n";
    return json;
}

}  // namespace foliara::cli
