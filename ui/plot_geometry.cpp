#include "ui/plot_geometry.h"

#include <cmath>
#include <limits>

#include "model/wavelength_grid.h"

namespace ui {

PlotGeometry plotGeometry(const RECT& w, const RECT& c) {
    PlotGeometry g{};
    // The corrections take the window's caption and border back out of the
    // rectangles' difference and set the frame one step inside the black one.
    g.L = c.left - w.left;
    g.T = c.top - w.top - 20;
    g.R = c.right - w.left - 6;
    g.B = c.bottom - w.top - 25;
    g.X0 = g.L + 20;
    g.Y0 = g.B - 16;
    g.XE = g.R - 130;
    g.YT = g.T + 5;
    g.YM = (g.Y0 + g.YT) / 2;
    g.XM = (g.X0 + g.XE) / 2;
    g.W = g.XE - g.X0;
    g.H = g.Y0 - g.T;
    g.dx = g.W * (1.0 / (foliara::kSampleCount - 1));
    g.legendX = g.R - 120;
    g.legendLineLeft = g.R - 150;
    g.legendLineRight = g.R - 130;
    g.creditsX = g.R - 113;
    g.creditsTop = g.Y0 - 60;
    g.topLabelX = g.X0 - 18;
    return g;
}

double plotMaximumAfter(foliara::RunStatus status, const foliara::LeafSpectra& results) {
    double maximum = 0;
    if (!foliara::computedResults(status)) return maximum;
    // Written as "unless greater or equal" so that a NaN replaces the
    // maximum, and the next sample's value replaces the NaN again.
    for (double value : results.infiniteReflectance)
        if (!(maximum >= value)) maximum = value;
    return maximum;
}

double roundedPlotMaximum(double maximum) {
    // The bounds are the same doubles as the new values, so a value that one
    // test rounds fails the strict lower bound of the next.
    for (int k = 1; k <= 10; ++k)
        if (maximum > (k - 1) / 10.0 && maximum <= k / 10.0) maximum = k / 10.0;
    return maximum;
}

int sampleX(const PlotGeometry& g, int sample) {
    return g.X0 + static_cast<int>(std::trunc(sample * g.dx));
}

int valueY(const PlotGeometry& g, double value, double maximum) {
    double quotient = g.H * value / maximum;
    if (!std::isfinite(quotient) || quotient >= 2147483648.0 || quotient <= -2147483649.0)
        return g.Y0;
    long long y = g.Y0 - static_cast<long long>(std::trunc(quotient));
    // Far outside the frame either way; only the start of the next segment uses it.
    if (y > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (y < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(y);
}

}  // namespace ui
