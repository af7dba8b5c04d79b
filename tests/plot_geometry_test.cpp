// Where the plot puts things: the rounding of its maximum, the mapping of
// samples and values to pixels and the frame's place inside the window.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/plot_geometry.h"

namespace ui {
namespace {

TEST(PlotMaximum, RoundsUpToTheNextTenthOnlyInsideZeroToOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in, out;
    } cases[] = {
        {0.43, 0.5}, {0.3, 0.3}, {0.05, 0.1}, {1e-300, 0.1}, {0.1, 0.1},
        {std::nextafter(0.1, 1.0), 0.2}, {0.95, 1.0}, {1.0, 1.0}, {1.2, 1.2},
        {0.0, 0.0}, {-0.2, -0.2}, {std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) EXPECT_EQ(roundedPlotMaximum(c.in), c.out) << "from " << c.in;
    EXPECT_TRUE(std::isnan(roundedPlotMaximum(nan)));
    // Rounding a rounded value changes nothing, so repeated paints agree.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(roundedPlotMaximum(k / 10.0), k / 10.0);
}

TEST(PlotMaximum, IsTheLargestInfiniteReflectanceOfARunThatComputed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    foliara::LeafSpectra results;
    results.infiniteReflectance.fill(0.2);
    results.infiniteReflectance[100] = 0.43;
    results.reflectance[7] = 0.9;  // the other curves never enter it
    using foliara::RunStatus;
    EXPECT_EQ(plotMaximumAfter(RunStatus::Completed, results), 0.43);
    EXPECT_EQ(plotMaximumAfter(RunStatus::WriteFailed, results), 0.43);
    EXPECT_EQ(plotMaximumAfter(RunStatus::LoadFailed, results), 0.0);
    EXPECT_EQ(plotMaximumAfter(RunStatus::OpenFailed, results), 0.0);
    // A NaN replaces the maximum and the next sample replaces the NaN again.
    results.infiniteReflectance[420] = nan;
    EXPECT_TRUE(std::isnan(plotMaximumAfter(RunStatus::Completed, results)));
    results.infiniteReflectance[419] = nan;
    results.infiniteReflectance[420] = 0.1;
    EXPECT_EQ(plotMaximumAfter(RunStatus::Completed, results), 0.1);
}

// The main window's geometry: the window's frame adds 3 px around the client
// area and 19 px of caption, the plot control is at (8, 156), 578 x 209.
PlotGeometry mainWindowGeometry() {
    RECT window{100 - 3, 50 - 22, 100 + 593 + 3, 50 + 387 + 3};
    RECT control{100 + 8, 50 + 156, 100 + 8 + 578, 50 + 156 + 209};
    return plotGeometry(window, control);
}

TEST(PlotGeometry, PutsTheFrameJustInsideThePlotControl) {
    PlotGeometry g = mainWindowGeometry();
    EXPECT_EQ(g.L, 8 + 3);
    EXPECT_EQ(g.T, 156 + 2);
    EXPECT_EQ(g.R, 8 + 578 - 3);
    EXPECT_EQ(g.B, 156 + 209 - 3);
    EXPECT_EQ(g.X0, g.L + 20);
    EXPECT_EQ(g.Y0, g.B - 16);
    EXPECT_EQ(g.XE, g.R - 130);
    EXPECT_EQ(g.YM, (g.Y0 + g.YT) / 2);
    EXPECT_EQ(g.H, g.Y0 - g.T);
}

TEST(PlotGeometry, FirstAndLastSamplesLieOnTheAxisEnds) {
    PlotGeometry g = mainWindowGeometry();
    EXPECT_EQ(sampleX(g, 0), g.X0);
    EXPECT_EQ(sampleX(g, 420), g.XE);
    for (int i = 1; i <= 420; ++i) EXPECT_GE(sampleX(g, i), sampleX(g, i - 1));
}

TEST(PlotGeometry, MapsValuesByTruncationAndPutsWhatCannotBeMappedOnTheBaseline) {
    PlotGeometry g = mainWindowGeometry();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double value, maximum;
        int y;
    } cases[] = {
        {"top of the scale", 0.5, 0.5, g.T},
        {"half", 0.25, 0.5, g.Y0 - g.H / 2},
        {"zero", 0.0, 0.5, g.Y0},
        {"below one pixel", 0.4 / g.H, 0.5, g.Y0},
        {"maximum zero", 0.3, 0.0, g.Y0},
        {"infinite value", inf, 0.5, g.Y0},
        {"not a number", nan, 0.5, g.Y0},
        {"beyond 32 bits", 1e12, 1e-3, g.Y0},
        {"above the scale", 0.6, 0.5, g.Y0 - static_cast<int>(g.H * 0.6 / 0.5)},
    };
    for (const Case& c : cases) EXPECT_EQ(valueY(g, c.value, c.maximum), c.y) << c.name;
}

TEST(PlotGeometry, DrawsASegmentOnlyWhenItsEndLiesStrictlyInsideTheBand) {
    PlotGeometry g = mainWindowGeometry();
    EXPECT_FALSE(endsDrawnSegment(g, g.T));
    EXPECT_TRUE(endsDrawnSegment(g, g.T + 1));
    EXPECT_TRUE(endsDrawnSegment(g, g.Y0 - 1));
    EXPECT_FALSE(endsDrawnSegment(g, g.Y0));
}

}  // namespace
}  // namespace ui
