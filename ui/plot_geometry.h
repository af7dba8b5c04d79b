#pragma once
// Where the plot of the main window lies and where a sample lands in it.
// Notation: L, T, R, B the frame's edges; X0, Y0 the axes' origin (the
// baseline is value 0); XE the wavelength axis's right end, YT the value
// axis's top; XM, YM their middle ticks; W, H the axes' lengths; dx the x
// step per sample; m the plot maximum, the value drawn at height H. The
// legend, the credits and the value axis's top label have their places too.

#include "data/simulation_run.h"
#include "model/leaf_optics.h"
#include "platform/win_types.h"

namespace ui {

struct PlotGeometry {
    int L, T, R, B;
    int X0, Y0, XE, YT, YM, XM;
    int W, H;
    double dx;
    int legendX;                     // the legend's texts
    int legendLineLeft, legendLineRight;  // each text's sample of its pen, to its left
    int creditsX, creditsTop;        // four lines of credits above the baseline
    int topLabelX;                   // "100" at the value axis's top
};

// From the main window's rectangle and the plot frame control's, both in
// screen coordinates, to coordinates of the client area.
PlotGeometry plotGeometry(const RECT& window, const RECT& frameControl);

// The top of the value axis after a run: the largest infinite reflectance,
// or 0 when the run computed nothing.
double plotMaximumAfter(foliara::RunStatus status, const foliara::LeafSpectra& results);

// The maximum rounded up to the next tenth when it lies in (0, 1]; anything
// else (0 or less, above 1, NaN) unchanged.
double roundedPlotMaximum(double maximum);

// x of sample i: X0 + trunc(i * dx).
int sampleX(const PlotGeometry& g, int sample);

// y of a value: Y0 - trunc(H * v / m); Y0 when that quotient is not a finite
// number that fits 32 bits (m = 0, v not finite).
int valueY(const PlotGeometry& g, double value, double maximum);

// A segment is drawn when its end lies strictly between the top edge and the baseline.
inline bool endsDrawnSegment(const PlotGeometry& g, int y) { return g.T < y && y < g.Y0; }

}  // namespace ui
