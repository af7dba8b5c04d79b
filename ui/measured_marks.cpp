/*
 * Turns a measured spectrum into pixel positions, which the paint handler draws. The largest
 * measured value first helps set the plot maximum, which then comes back as m to scale either
 * crosses for grid samples or bars for bands. The band shape decides which of the two is drawn.
 */
#include "ui/measured_marks.h"

#include <algorithm>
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
        // valueY puts a NaN on the baseline, so without this test a missing sample would show as a
        // mark at zero.
        if (std::isnan(value) || isExcluded(i)) continue;
        int y = valueY(g, value, m);
        if (g.T <= y && y <= g.Y0) centres.push_back({sampleX(g, i), y});
    }
    return centres;
}

namespace {

// The x of a wavelength between grid samples, as sampleX places samples.
int wavelengthX(const PlotGeometry& g, double nm) {
    // Truncated as in sampleX, so that bands line up with the curves: 12.5 nm past the start, at 5
    // nm a step and dx 1.5, gives 3.75 and so 3 pixels.
    return g.X0 + static_cast<int>(std::trunc((nm - foliara::kFirstWavelength) / foliara::kWavelengthStep * g.dx));
}

}  // namespace

std::vector<BandBar> bandBars(const PlotGeometry& g, const foliara::BandSet& bands, std::span<const double> values,
                              double m) {
    std::vector<BandBar> bars;
    for (std::size_t b = 0; b < bands.size() && b < values.size(); ++b) {
        if (std::isnan(values[b])) continue;
        int y = valueY(g, values[b], m);
        if (y < g.T || y > g.Y0) continue;
        const foliara::Band& band = bands.bands[b];
        int centre = wavelengthX(g, band.centerNm);
        // Widened to at least a mark, then cut to the axis: around a centre at 100, edges at 99
        // and 101 become 98 and 102.
        int left = std::max(g.X0, std::min(wavelengthX(g, band.centerNm - band.fwhmNm / 2), centre - kMarkHalfWidth));
        int right = std::min(g.XE, std::max(wavelengthX(g, band.centerNm + band.fwhmNm / 2), centre + kMarkHalfWidth));
        bars.push_back({left, right, {centre, y}});
    }
    return bars;
}

bool measuredInBands(const foliara::MeasuredSpectrum& spectrum) {
    // The paint handler dereferences bands once this returns true, so the null test must stay and
    // come first.
    return spectrum.bands && (spectrum.bands->shape == foliara::BandShape::Gaussian ||
                              spectrum.bands->shape == foliara::BandShape::Tabulated);
}

}  // namespace ui
