/*
 * Renders one finished calibration twice, as a JSON document and as a plain-text summary rounded
 * for reading. Both renderers only read the result and append to one string from top to bottom, so
 * the order of the statements is the order of the output. The settings supply nothing but the list
 * of free spectra, which the result does not carry, so they must be the ones the calibration ran
 * with. The text adds medians over leaves and wavelengths, where the JSON gives the model error
 * sample by sample.
 */
#include "inversion/calibration_report.h"

#include <cmath>
#include <cstdio>
#include <numeric>

#include "inversion/json_text.h"

namespace foliara {
namespace {

// Matches on the member pointer: the absorber's weight and the table entry must refer to the same
// field of LeafParameters. An absorber without such an entry gets an empty name, not an error.
std::string spectrumName(std::size_t j) {
    // The spectra by the contents that weight them, as the reports of fits name them.
    for (const ParameterInfo& info : kParameterTable)
        if (info.member == kAbsorbers[j].weight) return std::string(info.field);
    return "";
}

// The samples go out in grid order without their wavelengths, so a reader of the JSON has to pair
// position i with the grid's sample i.
std::string array(const SampleArray& values) {
    std::string out = "[";
    for (int i = 0; i < kSampleCount; ++i) out += (i ? ", " : "") + jsonNumber(values[static_cast<std::size_t>(i)]);
    return out + "]";
}

double medianOf(std::vector<double> v) {
    // NaN has to go before the sort: it compares false with everything, which breaks the ordering
    // std::sort requires. {0.03, NaN, 0.01} becomes {0.01, 0.03} and gives 0.02, the mean of the
    // middle two. With nothing left the median is NaN, which fixed() prints as a dash.
    std::erase_if(v, [](double x) { return std::isnan(x); });
    if (v.empty()) return std::nan("");
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

}  // namespace

std::string calibrationJson(const CalibrationResult& r, const CalibrationSettings& settings) {
    std::string json = "{\n";
    json += "  \"cell_diameter_um\": " + jsonNumber(r.cellDiameter) + ",\n";
    // The explicit std::string is needed because the conditional yields a const char*, and two of
    // those cannot be joined with +.
    json += std::string("  \"cell_diameter_estimated\": ") + (r.diameterEstimated ? "true" : "false") + ",\n";
    json += "  \"free_spectra\": [";
    // A flag decides on the comma, not the index, because held spectra are skipped: with only
    // spectra 1 and 3 free, testing j would open the list with a comma.
    bool first = true;
    for (std::size_t j = 0; j < kSpectrumCount; ++j)
        if (settings.freeSpectra[j]) json += (first ? "" : ", ") + jsonString(spectrumName(j)), first = false;
    json += "],\n";
    json += "  \"free_coefficients\": " + std::to_string(r.freeCoefficients) + ",\n";
    json += "  \"smoothness\": " + jsonNumber(r.smoothness) + ",\n";
    json += std::string("  \"smoothness_chosen_by_cross_validation\": ") + (r.smoothnessChosen ? "true" : "false") + ",\n";
    json += "  \"cross_validation\": [";
    // The separator is written ahead of each element, so no comma trails the last one, which JSON
    // forbids; an empty list still closes as a valid array.
    for (std::size_t c = 0; c < r.crossValidation.size(); ++c) {
        const CrossValidationPoint& p = r.crossValidation[c];
        json += std::string(c ? ",\n    " : "\n    ") + "{\"smoothness\": " + jsonNumber(p.smoothness) +
                ", \"median_rmse_R\": " + jsonNumber(p.medianRmseReflectance) +
                ", \"median_rmse_T\": " + jsonNumber(p.medianRmseTransmittance) + ", \"rmse\": " + jsonNumber(p.rmse) + "}";
    }
    json += "\n  ],\n";
    json += "  \"rounds\": " + std::to_string(r.rounds) + ",\n";
    json += std::string("  \"converged\": ") + (r.converged ? "true" : "false") + ",\n";
    json += "  \"cost\": " + jsonNumber(r.cost) + ",\n";
    json += "  \"notes\": [";
    for (std::size_t k = 0; k < r.notes.size(); ++k) json += (k ? ", " : "") + jsonString(r.notes[k]);
    json += "],\n";
    json += "  \"model_error\": {\"correlation_length_R_nm\": " + jsonNumber(r.modelError.correlationReflectance) +
            ", \"correlation_length_T_nm\": " + jsonNumber(r.modelError.correlationTransmittance) +
            ",\n    \"sigma_R\": " + array(r.modelError.reflectance) +
            ",\n    \"sigma_T\": " + array(r.modelError.transmittance) + "},\n";
    json += "  \"leaves\": [";
    for (std::size_t l = 0; l < r.leaves.size(); ++l) {
        const CalibratedLeaf& leaf = r.leaves[l];
        json += std::string(l ? ",\n    " : "\n    ") + "{\"source\": " + jsonString(leaf.source) +
                ", \"group\": " + jsonString(leaf.group) + ", \"rmse_R_before\": " + jsonNumber(leaf.rmseReflectanceBefore) +
                ", \"rmse_T_before\": " + jsonNumber(leaf.rmseTransmittanceBefore) +
                ", \"rmse_R_after\": " + jsonNumber(leaf.rmseReflectanceAfter) +
                ", \"rmse_T_after\": " + jsonNumber(leaf.rmseTransmittanceAfter) + ", \"parameters\": {";
        // Held parameters are written along with the estimated ones, so each leaf's object has the
        // same keys in table order.
        for (std::size_t k = 0; k < kParameterTable.size(); ++k)
            json += (k ? ", " : "") + jsonString(std::string(kParameterTable[k].field)) + ": " +
                    jsonNumber(leaf.parameters.*kParameterTable[k].member);
        json += "}, \"at_bound\": [";
        // Reset for each leaf: the flag is shared with the spectra list above and may still be
        // false from the previous leaf.
        first = true;
        for (std::size_t k = 0; k < kParameterTable.size(); ++k)
            if (leaf.atBound[k]) json += (first ? "" : ", ") + jsonString(std::string(kParameterTable[k].field)), first = false;
        json += "]}";
    }
    json += "\n  ]\n}\n";
    return json;
}

std::string calibrationText(const CalibrationResult& r, const CalibrationSettings& settings) {
    std::string text = "FOLIARA calibration of " + std::to_string(r.leaves.size()) + " leaves\n\n";
    text += "Cell diameter: " + fixed(r.cellDiameter, 2) + " um (" +
            (r.diameterEstimated ? "estimated" : "held") + ")\n";
    text += "Free spectra:";
    for (std::size_t j = 0; j < kSpectrumCount; ++j)
        if (settings.freeSpectra[j]) text += " " + spectrumName(j);
    text += "\nFree coefficients: " + std::to_string(r.freeCoefficients) + "\n";
    text += "Smoothness: " + generalText(r.smoothness) +
            (r.smoothnessChosen ? " (chosen by cross-validation grouped by species)" : " (given)") + "\n";
    text += "Rounds: " + std::to_string(r.rounds) + (r.converged ? " (converged)" : " (round limit reached)") + "\n";
    for (const std::string& note : r.notes) text += "Note: " + note + "\n";
    text += "\nCross-validation (held-out groups fitted with spectra calibrated without them):\n";
    text += "  smoothness  median RMSE R  median RMSE T  RMSE all\n";
    for (const CrossValidationPoint& p : r.crossValidation) {
        // The widths in the format repeat those of the heading (10, 13, 13 and 8 characters), so
        // change both together. A usual row with its mark takes 62 characters; snprintf would cut
        // a longer one at the buffer's end, newline included. The mark relies on exact equality,
        // so the smoothness used must be the very double stored in the point.
        char line[160];
        std::snprintf(line, sizeof line, "  %-10s  %13s  %13s  %8s%s\n", generalText(p.smoothness).c_str(),
                      fixed(p.medianRmseReflectance, 4).c_str(), fixed(p.medianRmseTransmittance, 4).c_str(),
                      fixed(p.rmse, 4).c_str(), p.smoothness == r.smoothness ? "  <- used" : "");
        text += line;
    }
    // The four medians are taken independently, so they need not belong to the same leaf, and a
    // leaf with a NaN in one column still counts in the others.
    std::vector<double> rb, tb, ra, ta;
    for (const CalibratedLeaf& leaf : r.leaves) {
        rb.push_back(leaf.rmseReflectanceBefore), tb.push_back(leaf.rmseTransmittanceBefore);
        ra.push_back(leaf.rmseReflectanceAfter), ta.push_back(leaf.rmseTransmittanceAfter);
    }
    text += "\nMedian RMSE of the leaves (contents held at their measured values):\n";
    text += "  before: R " + fixed(medianOf(rb), 4) + "  T " + fixed(medianOf(tb), 4) + "\n";
    text += "  after:  R " + fixed(medianOf(ra), 4) + "  T " + fixed(medianOf(ta), 4) + "\n";
    // Here the median runs over wavelengths, condensing each sigma spectrum to one figure. The
    // braces below build a vector from the iterator pair, which must come from one and the same
    // array.
    SampleArray sr = r.modelError.reflectance, st = r.modelError.transmittance;
    text += "\nModel error (held-out residuals, smoothed): median sigma R " +
            fixed(medianOf({sr.begin(), sr.end()}), 4) + ", T " + fixed(medianOf({st.begin(), st.end()}), 4) +
            "; correlation length R " + fixed(r.modelError.correlationReflectance, 0) + " nm, T " +
            fixed(r.modelError.correlationTransmittance, 0) + " nm\n";
    text += "\nleaf  group  RMSE R before  after  RMSE T before  after  at bound\n";
    for (const CalibratedLeaf& leaf : r.leaves) {
        std::string bounds;
        for (std::size_t k = 0; k < kParameterTable.size(); ++k)
            if (leaf.atBound[k]) bounds += (bounds.empty() ? "" : ",") + std::string(kParameterTable[k].field);
        // Columns are parted by two spaces and not padded. The order is R before and after, then T
        // before and after, unlike the JSON, which puts both before values first. The dash keeps
        // the last column filled for a leaf with no parameter on a bound.
        text += leaf.source + "  " + leaf.group + "  " + fixed(leaf.rmseReflectanceBefore, 4) + "  " +
                fixed(leaf.rmseReflectanceAfter, 4) + "  " + fixed(leaf.rmseTransmittanceBefore, 4) + "  " +
                fixed(leaf.rmseTransmittanceAfter, 4) + "  " + (bounds.empty() ? "-" : bounds) + "\n";
    }
    return text;
}

}  // namespace foliara
