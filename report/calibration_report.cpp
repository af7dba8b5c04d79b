/*
 * Renders the result of a calibration as JSON and as a text for reading, both returned as strings.
 * The JSON follows tables: calibrationJson walks kCalibrationFields in order, and fieldJson picks
 * a writer by the kind of each field, so names and order come from the table. The text is laid out
 * by hand in calibrationText and doesn't follow that table. Both take the free spectra from the
 * settings and the rest from the result.
 */
#include "report/calibration_report.h"

#include <cmath>
#include <cstdio>
#include <numeric>

#include "inversion/calibration_gain.h"
#include "report/json_text.h"
#include "report/report_fields.h"

namespace foliara {
namespace {

// Finds the parameter by comparing pointers to members: the table row whose member is the
// absorber's weight gives the name. A weight without a row gives an empty name.
std::string spectrumName(std::size_t j) {
    // The spectra by the contents that weight them, as the reports of fits name them.
    for (const ParameterInfo& info : kParameterTable)
        if (info.member == kAbsorbers[j].weight) return std::string(info.field);
    return "";
}

std::string array(const SampleArray& values) {
    std::string out = "[";
    for (int i = 0; i < kSampleCount; ++i) out += (i ? ", " : "") + jsonNumber(values[static_cast<std::size_t>(i)]);
    return out + "]";
}

// A value that is not finite prints as a dash, so a missing figure keeps its place in a row. With
// 4 digits 0.01234 gives 0.0123; snprintf cuts anything beyond 63 characters.
std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

}  // namespace

// Names come in the order of the spectrum index, whatever order the user gave them in.
std::vector<std::string> freeSpectrumNames(const CalibrationSettings& settings) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < kSpectrumCount; ++j)
        if (settings.freeSpectra[j]) names.push_back(spectrumName(j));
    return names;
}

namespace {

std::string quoted(std::string_view name) { return jsonString(std::string(name)); }

std::string flag(bool value) { return value ? "true" : "false"; }

// The text starts as one brace, so a size above 1 means that a field has been written and a comma
// is due. The other writers of objects here use the same test.
std::string crossValidationJson(const CrossValidationPoint& p) {
    std::string json = "{";
    for (const CrossValidationField& field : kCrossValidationFields)
        json += (json.size() > 1 ? ", " : "") + quoted(field.name) + ": " + jsonNumber(p.*field.member);
    return json + "}";
}

std::string modelErrorJson(const ModelErrorSpectrum& error) {
    std::string json = "{";
    for (const ModelErrorLength& length : kModelErrorLengths)
        json += (json.size() > 1 ? ", " : "") + quoted(length.name) + ": " + jsonNumber(error.*length.member);
    // Each sigma begins with a comma without a test, which relies on kModelErrorLengths having at
    // least one entry before it.
    for (const ModelErrorSigma& sigma : kModelErrorSigmas)
        json += ",\n    " + quoted(sigma.name) + ": " + array(error.*sigma.member);
    return json + "}";
}

// A calibration without a prior writes null, so a reader can tell it from a prior of zeros.
std::string structurePriorJson(const StructurePrior& prior) {
    if (!prior.present) return "null";
    constexpr std::size_t m = kStructureTermCount;
    std::string terms, mean, covariance;
    for (std::size_t t = 0; t < m; ++t) {
        terms += (t ? ", " : "") + quoted(kStructureTerms[t].name);
        mean += (t ? ", " : "") + jsonNumber(prior.mean[t]);
        covariance += t ? ", [" : "[";
        // The covariance is stored flat, row after row, and written as nested lists: with three
        // terms, row 1 and column 2 is value 5.
        for (std::size_t c = 0; c < m; ++c) covariance += (c ? ", " : "") + jsonNumber(prior.covariance[t * m + c]);
        covariance += "]";
    }
    return "{\"terms\": [" + terms + "], \"mean\": [" + mean + "], \"covariance\": [" + covariance +
           "], \"weight\": " + jsonNumber(prior.weight) + "}";
}

std::string leafJson(const CalibratedLeaf& leaf) {
    std::string json = "{";
    for (const LeafText& text : kLeafTexts)
        json += (json.size() > 1 ? ", " : "") + quoted(text.name) + ": " + jsonString(leaf.*text.member);
    // The numbers follow the texts with a comma each, so kLeafTexts must not be empty.
    for (const LeafNumber& number : kLeafNumbers)
        json += ", " + quoted(number.name) + ": " + jsonNumber(leaf.*number.member);
    json += ", " + quoted(kLeafParameters) + ": {";
    for (std::size_t k = 0; k < kParameterTable.size(); ++k)
        json += (k ? ", " : "") + quoted(kParameterTable[k].field) + ": " +
                jsonNumber(leaf.parameters.*kParameterTable[k].member);
    json += "}, " + quoted(kLeafAtBound) + ": [";
    // By now the text holds earlier fields, so its size no longer tells whether a name was
    // written; the flag does. Both halves of the comma expression below belong to the if, and
    // atBound runs parallel to kParameterTable.
    bool first = true;
    for (std::size_t k = 0; k < kParameterTable.size(); ++k)
        if (leaf.atBound[k]) json += (first ? "" : ", ") + quoted(kParameterTable[k].field), first = false;
    return json + "]}";
}

// "[\n    item,\n    item\n  ]": one item a line.
template <typename Item, typename Write>
std::string itemsJson(const std::vector<Item>& items, Write write) {
    // The indents fit a field at the top level of calibrationJson, one step deeper for items. An
    // empty list still closes on its own line and stays valid JSON.
    std::string json = "[";
    for (std::size_t k = 0; k < items.size(); ++k) json += std::string(k ? ",\n    " : "\n    ") + write(items[k]);
    return json + "\n  ]";
}

std::string textsJson(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t k = 0; k < texts.size(); ++k) json += (k ? ", " : "") + jsonString(texts[k]);
    return json + "]";
}

// Plain values all arrive through field.number: Integer drops the decimals, so 12.0 is written as
// 12, and Flag counts anything but zero as true. The remaining kinds take their own part of the
// result or the settings.
std::string fieldJson(const CalibrationField& field, const CalibrationResult& r, const CalibrationSettings& settings) {
    switch (field.kind) {
    case CalibrationFieldKind::Number: return jsonNumber(field.number(r));
    case CalibrationFieldKind::Integer: return std::to_string(static_cast<long long>(field.number(r)));
    case CalibrationFieldKind::Flag: return flag(field.number(r) != 0);
    case CalibrationFieldKind::FreeSpectra: return textsJson(freeSpectrumNames(settings));
    case CalibrationFieldKind::CrossValidation: return itemsJson(r.crossValidation, crossValidationJson);
    case CalibrationFieldKind::Notes: return textsJson(r.notes);
    case CalibrationFieldKind::ModelError: return modelErrorJson(r.modelError);
    case CalibrationFieldKind::StructurePrior: return structurePriorJson(r.prior);
    case CalibrationFieldKind::Leaves: return itemsJson(r.leaves, leafJson);
    }
    // Without a default label a compiler can warn about a kind that has no case; should one get
    // here, null keeps the document valid.
    return "null";
}

}  // namespace

std::string calibrationJson(const CalibrationResult& r, const CalibrationSettings& settings) {
    std::string json = "{";
    for (const CalibrationField& field : kCalibrationFields)
        json += std::string(json.size() > 1 ? ",\n  " : "\n  ") + quoted(field.name) + ": " + fieldJson(field, r, settings);
    return json + "\n}\n";
}

// Goes from the settings of the run to its quality and ends with one row per leaf. Numbers of the
// result go through fixed, so a figure that could not be computed shows as a dash.
std::string calibrationText(const CalibrationResult& r, const CalibrationSettings& settings) {
    std::string text = "FOLIARA calibration of " + std::to_string(r.leaves.size()) + " leaves\n\n";
    text += "Cell diameter: " + fixed(r.cellDiameter, 2) + " um (" +
            (r.diameterEstimated ? "estimated" : "held") + ")\n";
    text += "Free spectra:";
    for (const std::string& name : freeSpectrumNames(settings)) text += " " + name;
    text += "\nFree coefficients: " + std::to_string(r.freeCoefficients) + "\n";
    text += "Smoothness: " + generalText(r.smoothness) +
            (r.smoothnessChosen ? " (chosen by cross-validation grouped by species)" : " (given)") + "\n";
    text += "Rounds: " + std::to_string(r.rounds) + (r.converged ? " (converged)" : " (round limit reached)") + "\n";
    for (const std::string& note : r.notes) text += "Note: " + note + "\n";
    text += "\nCross-validation (held-out groups fitted with spectra calibrated without them):\n";
    // The headings are 10, 13, 13 and 8 characters wide, the same widths as in the format of the
    // rows below; change them together.
    text += "  smoothness  median RMSE R  median RMSE T  RMSE all\n";
    for (const CrossValidationPoint& p : r.crossValidation) {
        char line[160];
        // The mark depends on exact equality, so it appears only where the smoothness used is the
        // very number of a tried point. A marked row with ordinary values takes 62 characters with
        // its line break, well within the buffer.
        std::snprintf(line, sizeof line, "  %-10s  %13s  %13s  %8s%s\n", generalText(p.smoothness).c_str(),
                      fixed(p.medianRmseReflectance, 4).c_str(), fixed(p.medianRmseTransmittance, 4).c_str(),
                      fixed(p.rmse, 4).c_str(), p.smoothness == r.smoothness ? "  <- used" : "");
        text += line;
    }
    const CalibrationGain gain = calibrationGain(r);
    text += "\nMedian RMSE of the leaves (contents held at their measured values):\n";
    text += "  before: R " + fixed(gain.reflectanceBefore, 4) + "  T " + fixed(gain.transmittanceBefore, 4) + "\n";
    text += "  after:  R " + fixed(gain.reflectanceAfter, 4) + "  T " + fixed(gain.transmittanceAfter, 4) + "\n";
    // Each sigma spectrum is reduced to one figure, the median over its samples. medianOf is
    // handed a fresh copy of the values, so the result's own spectra keep their order.
    SampleArray sr = r.modelError.reflectance, st = r.modelError.transmittance;
    text += "\nModel error (held-out residuals, smoothed): median sigma R " +
            fixed(medianOf({sr.begin(), sr.end()}), 4) + ", T " + fixed(medianOf({st.begin(), st.end()}), 4) +
            "; correlation length R " + fixed(r.modelError.correlationReflectance, 0) + " nm, T " +
            fixed(r.modelError.correlationTransmittance, 0) + " nm\n";
    // Columns are separated by two spaces and not padded, as the names of leaves and groups vary
    // in length.
    text += "\nleaf  group  RMSE R before  after  RMSE T before  after  at bound\n";
    for (const CalibratedLeaf& leaf : r.leaves) {
        // Names of parameters at a bound are joined by commas without spaces, which keeps them in
        // one column; a leaf with none gets a dash there.
        std::string bounds;
        for (std::size_t k = 0; k < kParameterTable.size(); ++k)
            if (leaf.atBound[k]) bounds += (bounds.empty() ? "" : ",") + std::string(kParameterTable[k].field);
        text += leaf.source + "  " + leaf.group + "  " + fixed(leaf.rmseReflectanceBefore, 4) + "  " +
                fixed(leaf.rmseReflectanceAfter, 4) + "  " + fixed(leaf.rmseTransmittanceBefore, 4) + "  " +
                fixed(leaf.rmseTransmittanceAfter, 4) + "  " + (bounds.empty() ? "-" : bounds) + "\n";
    }
    return text;
}

}  // namespace foliara
