/*
 * Boils a calibration down to four medians and decides whether they justify a refusal.
 * calibrationGain collects the figures of the leaves, and medianOf drops the NaN of those without
 * a quantity; noGainMessage then returns the text of the refusal, or nullopt once either median
 * fell.
 */
#include "inversion/calibration_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace foliara {

double medianOf(std::vector<double> values) {
    // Has to come before the sort, since NaN breaks the strict ordering std::sort requires.
    std::erase_if(values, [](double v) { return std::isnan(v); });
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // 1, 2, 4 gives 2; 1, 2, 4, 8 gives (2 + 4) / 2 = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

CalibrationGain calibrationGain(const CalibrationResult& result) {
    std::vector<double> rb, ra, tb, ta;
    for (const CalibratedLeaf& leaf : result.leaves) {
        rb.push_back(leaf.rmseReflectanceBefore), ra.push_back(leaf.rmseReflectanceAfter);
        tb.push_back(leaf.rmseTransmittanceBefore), ta.push_back(leaf.rmseTransmittanceAfter);
    }
    // The order is that of the fields of CalibrationGain: R before and after, then T.
    return {medianOf(rb), medianOf(ra), medianOf(tb), medianOf(ta)};
}

namespace {

std::string fourDecimals(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

// "R 0.1200 before, 0.1201 after", or "" for a quantity no leaf has.
std::string medians(const char* quantity, double before, double after) {
    if (std::isnan(before) || std::isnan(after)) return "";
    return std::string(quantity) + " " + fourDecimals(before) + " before, " + fourDecimals(after) + " after";
}

}  // namespace

std::optional<std::string> noGainMessage(const CalibrationGain& gain, std::string_view unitsHint) {
    // A NaN median (no leaf has the quantity) betters nothing.
    const bool betterR = gain.reflectanceAfter < gain.reflectanceBefore;
    const bool betterT = gain.transmittanceAfter < gain.transmittanceBefore;
    // One fallen median is enough, even if the other rose; an unchanged one counts as no gain.
    if (betterR || betterT) return std::nullopt;
    std::string figures = medians("R", gain.reflectanceBefore, gain.reflectanceAfter);
    const std::string t = medians("T", gain.transmittanceBefore, gain.transmittanceAfter);
    if (!t.empty()) figures += (figures.empty() ? "" : "; ") + t;
    return "the calibration did not better the fits of its leaves (median RMSE " + figures +
           "): no set written. Are the contents in the units the table is read in? A table in µg/cm² "
           "and g/cm² needs " + std::string(unitsHint) + "; else look at the columns mapped and the "
           "leaves' spectra";
}

}  // namespace foliara
