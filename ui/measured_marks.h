#pragma once
// Where the plot marks the samples of a measured spectrum, and how far up
// its value axis must reach for them.

#include <optional>
#include <span>
#include <vector>

#include "model/band_set.h"
#include "model/measured_spectrum.h"
#include "model/wavelength_window.h"
#include "ui/plot_geometry.h"

namespace ui {

// One mark per this many grid samples (every 20 nm): at about one pixel per
// sample, a mark on every sample would draw a thick line, not marks.
inline constexpr int kMarkStride = 4;
// Half the width of a mark's cross, in pixels.
inline constexpr int kMarkHalfWidth = 2;

// The largest measured reflectance or transmittance; 0 without a spectrum.
double measuredMaximum(const std::optional<foliara::MeasuredSpectrum>& spectrum);

// The centres of the marks of one quantity: every kMarkStride-th sample that
// has a value and lies between the frame's top and the baseline, both
// included. Unlike a curve's segment, a mark at the axis maximum or at zero
// is drawn: the largest measured value is the one that sets the maximum.
// Samples inside an excluded window get no mark.
std::vector<CPoint> markCentres(const PlotGeometry& g, const foliara::GridSeries& series, double m,
                                const std::vector<foliara::WavelengthWindow>& excluded = {});

// A band's value drawn as the band: a level line across its full width at
// half maximum (at least the width of a mark), at its centre a mark.
struct BandBar {
    int left, right;  // x of centre - FWHM / 2 and centre + FWHM / 2
    CPoint centre;
};

// The bars of the bands whose value is a number between the frame's top and
// the baseline; values[b] is band b's.
std::vector<BandBar> bandBars(const PlotGeometry& g, const foliara::BandSet& bands, std::span<const double> values,
                              double m);

// The spectrum measured bands of a width (a sensor's, a spectrometer's), which
// the plot draws as bands rather than as samples of the curve.
bool measuredInBands(const foliara::MeasuredSpectrum& spectrum);

}  // namespace ui
