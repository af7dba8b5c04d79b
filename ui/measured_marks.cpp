/*
 * Reduces a measured spectrum to what the plot needs: the value that may raise the axis top, and
 * pixel centres for its marks. The paint handler rounds the maximum into m first, then passes the
 * same m here and to the curves, so both share one scale.
 */
#include "ui/measured_marks.h"

#include <cmath>

namespace ui {

double measuredMaximum(const std::optional<foliara::MeasuredSpectrum>& spectrum) {
    double maximum = 0;
    if (!spectrum) return maximum;
    for (const foliara::GridSeries* series : {&spectrum->reflectance, &spectrum->transmittance})
        for (double value : series->value)
            if (value > maximum) maximum = value;  // NaN, a missing sample, compares false
    return maximum;
}

std::vector<CPoint> markCentres(const PlotGeometry& g, const foliara::GridSeries& series, double m,
                                const std::vector<foliara::WavelengthWindow>& excluded) {
    std::vector<CPoint> centres;
    if (!series.present) return centres;
    auto isExcluded = [&](int i) {
        double nm = foliara::wavelengthOf(i);
        for (const foliara::WavelengthWindow& w : excluded)
            if (nm >= w.first && nm <= w.last) return true;
        return false;
    };
    for (int i = 0; i < foliara::kSampleCount; i += kMarkStride) {
        double value = series.value[static_cast<size_t>(i)];
        // NaN must be dropped before valueY, which maps a non-finite value to the baseline; the
        // inclusive test below would then show a missing sample as a measured zero.
        if (std::isnan(value) || isExcluded(i)) continue;
        int y = valueY(g, value, m);
        if (g.T <= y && y <= g.Y0) centres.push_back({sampleX(g, i), y});
    }
    return centres;
}

}  // namespace ui
