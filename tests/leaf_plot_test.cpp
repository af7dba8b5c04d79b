// The plot as the main window paints it: what each paint draws, read from
// the paint context, and where it lands, read from the window's picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "platform/c_format.h"
#include "platform/dialog.h"
#include "tests/main_window_fixture.h"

namespace foliara {
namespace {

using namespace testing_support;
using platform::seams::DrawOp;
using testing::Contains;
using testing::Not;

// Paints the main window in chosen states and checks the plot in two ways: from the list of
// drawing operations the last paint recorded, and in one test from the pixels of the grabbed
// window. Results reach the plot either through a press of the simulation button or by being
// written straight into the window's fields, followed by a repaint. Expected positions come from
// the same geometry helpers as the plot uses, so the tests hold for whatever size the window has.
// Curves, axes and marks are told apart by pen colour, width and shape, and later tests add
// measured marks and bands to the same picture.
class Plot : public MainWindow {
protected:
    // Every value v, with the largest infinite reflectance at sample 100.
    void fillResults(double v, double peak) {
        // Only the infinite reflectance is v itself: reflectance is half of it and transmittance a
        // third, so the three curves lie at different heights. With v = 0.3 they are 0.3, 0.15 and
        // 0.1.
        for (int i = 0; i < kSampleCount; ++i) {
            window.results.wavelength[i] = wavelengthOf(i);
            window.results.infiniteReflectance[i] = v;
            window.results.reflectance[i] = v / 2;
            window.results.transmittance[i] = v / 3;
        }
        window.results.infiniteReflectance[100] = peak;
        // No run has set the maximum here, so it must be kept in step with the peak by hand, or
        // the axis would not fit the values.
        window.plotMaximum = peak;
    }
    // In the order infinite reflectance, reflectance, transmittance; tests index it by that order.
    COLORREF curvePens[3] = {RGB(20, 200, 20), RGB(200, 20, 20), RGB(20, 20, 200)};
};

TEST_F(Plot, BeforeTheFirstRunDrawsFrameAxesAndLabelsButNoCurve) {
    repaint();
    ui::PlotGeometry g = geometry();
    ASSERT_FALSE(paint.ops.empty());
    // The frame must be the first operation: a rectangle painted later could cover axes and curves
    // already drawn.
    const DrawOp& frame = paint.ops.front();
    EXPECT_EQ(frame.kind, DrawOp::Rectangle);
    EXPECT_EQ(frame.pen, RGB(255, 255, 255));
    EXPECT_EQ(std::make_tuple(frame.x1, frame.y1, frame.x2, frame.y2),
              std::make_tuple(g.L, g.T, g.R, g.B));
    for (COLORREF pen : curvePens) EXPECT_TRUE(curveSegments(pen).empty());
    // Both wavelength labels read zero until a run fills the results. They are padded to four
    // characters and the top percentage to three, so the blanks are part of the expected text.
    EXPECT_EQ(textAt(g.X0 - 6, g.Y0 + 1), "   0");
    EXPECT_EQ(textAt(g.XE - 20, g.Y0 + 1), "   0");
    EXPECT_EQ(textAt(g.X0 - 18, g.T + 2), "100");
    EXPECT_EQ(textAt(g.X0 - 12, g.Y0 - 9), "0");
    EXPECT_EQ(textAt(g.X0 - 12, g.Y0 - g.H / 2 - 6), "%");
    EXPECT_EQ(textAt(g.XE / 2 - 29, g.Y0 + 1), "Wavelength (nm)");
}

TEST_F(Plot, DrawsTheAxesWithTheAxisPenInTheirOrder) {
    repaint();
    ui::PlotGeometry g = geometry();
    std::vector<std::array<int, 4>> axes;
    // The axis pen is nearly black but not quite, which lets this filter separate the axes from
    // lines drawn with other pens.
    for (const DrawOp& op : paint.ops)
        if (op.kind == DrawOp::Line && op.pen == RGB(0, 2, 2)) axes.push_back({op.x1, op.y1, op.x2, op.y2});
    // The vertical axis goes from the origin upwards, followed by its 5-pixel ticks at the top and
    // the middle; then the horizontal axis with its ticks at the end and the middle. The vectors
    // are compared whole, so order, direction and number all count.
    std::vector<std::array<int, 4>> expected = {
        {g.X0, g.Y0, g.X0, g.YT},     {g.X0, g.YT, g.X0 + 5, g.YT}, {g.X0, g.YM, g.X0 + 5, g.YM},
        {g.X0, g.Y0, g.XE, g.Y0},     {g.XE, g.Y0, g.XE, g.Y0 - 5}, {g.XM, g.Y0, g.XM, g.Y0 - 5},
    };
    EXPECT_EQ(axes, expected);
}

TEST_F(Plot, AfterARunShowsTheWavelengthRangeAndEndsEachCurveAtTheAxisEnd) {
    press(res::IDC_SIMULATION);
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(textAt(g.X0 - 6, g.Y0 + 1), " 400");
    EXPECT_EQ(textAt(g.XE - 20, g.Y0 + 1), "2500");
    for (COLORREF pen : curvePens) {
        auto segments = curveSegments(pen);
        ASSERT_FALSE(segments.empty());
        // The 421 samples have 420 gaps between them. Fewer segments are allowed because one
        // ending on the top edge or on the baseline is not drawn, which is also why the two
        // comparisons below are strict.
        EXPECT_LE(segments.size(), 420u);
        EXPECT_EQ(segments.back().x2, g.XE);
        for (const DrawOp& s : segments) {
            EXPECT_GT(s.y2, g.T);
            EXPECT_LT(s.y2, g.Y0);
        }
    }
    // The default leaf's largest infinite reflectance, rounded up to a tenth on the axis.
    const auto& infinite = window.results.infiniteReflectance;
    double largest = *std::max_element(infinite.begin(), infinite.end());
    // The window keeps the exact, unrounded maximum; rounding up to a tenth happens only for the
    // axis.
    EXPECT_EQ(window.plotMaximum, largest);
    EXPECT_EQ(textAt(g.X0 - 18, g.T + 2),
              platform::FormatC("%3.0f", ui::roundedPlotMaximum(largest) * 100));
}

TEST_F(Plot, AMaximumOf043IsShownAs50AndAPointAtTheTopEndsNoSegment) {
    // The axis ends at 0.5, so the peak of 0.43 stays below the top and the infinite reflectance
    // keeps its 420 segments. The reflectance is 0.1 except at sample 200, where 0.5 falls exactly
    // on the top edge.
    fillResults(0.2, 0.43);
    // The reflectance never enters the maximum, so it may reach the top.
    window.results.reflectance[200] = 0.5;
    repaint();
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(window.plotMaximum, 0.43) << "painting leaves the maximum as it was";
    EXPECT_EQ(textAt(g.X0 - 18, g.T + 2), " 50");
    EXPECT_EQ(curveSegments(curvePens[0]).size(), 420u);
    auto segments = curveSegments(curvePens[1]);
    // One less than 420: the segment from sample 199 to 200 is missing, while the one from 200 to
    // 201 is drawn.
    EXPECT_EQ(segments.size(), 419u);
    for (const DrawOp& s : segments) EXPECT_NE(s.x2, ui::sampleX(g, 200));
    // The segment after the top point starts at it, on the frame's edge.
    auto after = std::find_if(segments.begin(), segments.end(),
                              [&](const DrawOp& s) { return s.x2 == ui::sampleX(g, 201); });
    ASSERT_NE(after, segments.end());
    EXPECT_EQ(after->y1, g.T);
}

TEST_F(Plot, AnUnwritableResultFileLeavesNoCurveAndTheTopLabelZero) {
    press(res::IDC_SIMULATION);
    // The folder "missing" does not exist, so the second run cannot open its result file. The
    // first run has to succeed, or there would be no earlier results to tell apart from cleared
    // ones.
    window.resultPath = folder.file("missing/r.out");
    press(res::IDC_SIMULATION);
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(messages.size(), 1u);
    for (COLORREF pen : curvePens) EXPECT_TRUE(curveSegments(pen).empty());
    EXPECT_EQ(textAt(g.X0 - 18, g.T + 2), "  0");
    // The previous run's results are still there: the labels show its range.
    EXPECT_EQ(textAt(g.X0 - 6, g.Y0 + 1), " 400");
    auto texts = paintedTexts();
    EXPECT_THAT(texts, Contains("Infinite Leaf Reflectivity "));
    EXPECT_THAT(texts, Contains("Leaf Transmittance"));
    EXPECT_EQ(paint.ops.front().kind, DrawOp::Rectangle);
}

TEST_F(Plot, ValuesBelowOnePixelLeaveAGapAndTheSegmentLeavingItIsDrawn) {
    fillResults(0.0, 0.4);
    // Raised above the peak of 0.4 so that sample 100 stays clear of the top edge, where its
    // segment would be left out.
    window.plotMaximum = 0.5;
    for (int i = 300; i < kSampleCount; ++i) window.results.infiniteReflectance[i] = 0.25;
    repaint();
    ui::PlotGeometry g = geometry();
    auto segments = curveSegments(curvePens[0]);
    // Samples 1..99 and 101..299 lie on the baseline; 100 and 300..420 are drawn.
    ASSERT_EQ(segments.size(), 1u + 121u);
    EXPECT_EQ(segments[1].x2, ui::sampleX(g, 300));
    EXPECT_EQ(segments[1].y1, g.Y0);
}

TEST_F(Plot, ALanguageSwitchRepaintsWithFrenchTextsAndTheSameLines) {
    press(res::IDC_SIMULATION);
    repaint();
    // A copy, because the language switch paints again and replaces the recorded operations.
    auto englishOps = paint.ops;
    press(res::IDC_LANGUAGE);
    ui::PlotGeometry g = geometry();
    auto texts = paintedTexts();
    for (const char* french : {"Reflectivit\u00e9 feuille infinie ", "Reflectivit\u00e9 feuille",
                               "Transmittance feuille", "FOLIARA par ", "Interface par "})
        EXPECT_THAT(texts, Contains(french));
    EXPECT_EQ(textAt(g.XE / 2 - 35, g.Y0 + 1), "Longeur d'onde (nm)");
    EXPECT_THAT(texts, Not(Contains("Leaf Reflectivity")));
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i. Texts
    // are skipped there because their wording changes and the wavelength title also moves, from 29
    // to 35 pixels left of the middle.
    ASSERT_EQ(paint.ops.size(), englishOps.size());
    for (size_t i = 0; i < englishOps.size(); ++i)
        if (englishOps[i].kind != DrawOp::Text) {
            EXPECT_EQ(paint.ops[i].x2, englishOps[i].x2);
            EXPECT_EQ(paint.ops[i].y2, englishOps[i].y2);
            EXPECT_EQ(paint.ops[i].pen, englishOps[i].pen);
        }
}

TEST_F(Plot, EveryTextIsDrawnInTheFontOfHeight14) {
    press(res::IDC_SIMULATION);
    for (const DrawOp& op : paint.ops)
        if (op.kind == DrawOp::Text) {
            EXPECT_EQ(op.fontFace, "Arial") << op.text;
            EXPECT_EQ(op.fontHeight, 14) << op.text;
        }
    // Three curve names in the legend, six axis labels, and four other texts.
    EXPECT_EQ(paintedTexts().size(), 3u + 4u + 6u);
}

TEST_F(Plot, AMinimisedWindowDrawsOnlyItsIconInTheMiddle) {
    press(res::IDC_SIMULATION);
    platform::seams::minimize(window);
    // The window's state is read only after the pending events have been handled.
    platform::seams::processEvents();
    ASSERT_TRUE(window.IsIconic());
    platform::seams::grabWindow(window);  // a paint, whether the desktop shows it or not
    CRect client;
    window.GetClientRect(&client);
    ASSERT_EQ(paint.ops.size(), 1u);
    EXPECT_EQ(paint.ops[0].kind, DrawOp::Icon);
    // Centres a 32-pixel icon, rounding an odd remainder up: a width of 161 leaves 129 pixels and
    // gives x = 65.
    EXPECT_EQ(paint.ops[0].x1, (client.Width() - 32 + 1) / 2);
    EXPECT_EQ(paint.ops[0].y1, (client.Height() - 32 + 1) / 2);
}

TEST_F(Plot, TheWhiteFrameLiesJustInsideTheBlackFrameOfThePlotControl) {
    press(res::IDC_SIMULATION);
    platform::seams::Image image = platform::seams::grabWindow(window);
    CRect w, c;
    window.GetWindowRect(&w);
    window.GetDlgItem(res::IDC_PLOT_FRAME)->GetWindowRect(&c);
    // The control's rectangle in client coordinates.
    int left = c.left - w.left - 3, top = c.top - w.top - 22;
    // CRect's right and bottom lie one past the last pixel, hence the 1 taken off. The white frame
    // is sampled at R - 1 and B - 1 for the same reason.
    int right = left + c.Width() - 1, bottom = top + c.Height() - 1;
    ui::PlotGeometry g = geometry();
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    int midY = (top + bottom) / 2, midX = (left + right) / 2;
    EXPECT_EQ(image.at(left, midY), black);
    EXPECT_EQ(image.at(right, midY), black);
    EXPECT_EQ(image.at(midX, top), black);
    EXPECT_EQ(image.at(midX + 100, bottom), black);
    EXPECT_EQ(image.at(g.L, midY), white);
    EXPECT_EQ(image.at(g.R - 1, midY), white);
    EXPECT_EQ(image.at(g.L + 1, g.T), white);
    EXPECT_EQ(image.at(g.L + 1, g.B - 1), white);
    EXPECT_LT(left, g.L);
    EXPECT_LT(g.R, right);
    EXPECT_LT(top, g.T);
    EXPECT_LT(g.B, bottom);
    // Inside, the curves are drawn in their colours.
    int greens = 0;
    // Counts pixels of exactly the infinite reflectance's green, which shows that the curve
    // reached the picture and not just the list of operations.
    for (COLORREF pixel : image.pixels) greens += pixel == RGB(20, 200, 20);
    EXPECT_GT(greens, 300);
}


// A measured leaf: R 0.6 and T 0.2 everywhere but 1000..1095 nm, where the
// instrument gave nothing.
MeasuredSpectrum measuredLeaf() {
    MeasuredSpectrum spectrum;
    spectrum.source = "leaf.csv";
    for (GridSeries* series : {&spectrum.reflectance, &spectrum.transmittance}) {
        series->present = true;
        // NaN stands for "no value". Filling first means that the samples skipped below, 120 to
        // 139, remain gaps, and that sigma is unknown throughout.
        series->value.fill(std::nan(""));
        series->sigma.fill(std::nan(""));
    }
    for (int i = 0; i < kSampleCount; ++i) {
        if (wavelengthOf(i) >= 1000 && wavelengthOf(i) < 1100) continue;
        spectrum.reflectance.value[i] = 0.6;
        spectrum.transmittance.value[i] = 0.2;
    }
    return spectrum;
}

// The short horizontal strokes of a pen: the marks' crosses, legend included.
std::vector<DrawOp> markStrokes(const std::vector<DrawOp>& ops, COLORREF pen) {
    std::vector<DrawOp> strokes;
    // The width of exactly 5 pixels is what tells a mark from a flat stretch of curve in the same
    // pen. If neighbouring samples ever came to lie 5 pixels apart, curve segments would be
    // counted as marks too.
    for (const DrawOp& op : ops)
        if (op.kind == DrawOp::Line && op.pen == pen && op.y1 == op.y2 && op.x2 - op.x1 == 5)
            strokes.push_back(op);
    return strokes;
}

struct MeasuredLanguage {
    const char* name;
    bool french;
    const char* legend;
};
void PrintTo(const MeasuredLanguage& c, std::ostream* os) { *os << c.name; }

// Plot already descends from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class MeasuredPlot : public Plot, public testing::WithParamInterface<MeasuredLanguage> {};

TEST_P(MeasuredPlot, MarksEachQuantityInItsCurvesColourWithAFourthLegendEntry) {
    if (GetParam().french) press(res::IDC_LANGUAGE);
    fillResults(0.1, 0.3);
    // The results alone would end the axis at 0.3; the measured 0.6 has to raise it.
    window.measured = measuredLeaf();
    repaint();
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(textAt(g.X0 - 18, g.T + 2), " 60") << "the axis reaches the measured 0.6";
    EXPECT_EQ(textAt(g.R - 120, g.T + 50), GetParam().legend);
    // Every fourth sample outside the gap (20 of its 105 are in it), and one in the legend.
    const std::size_t marks = 106 - 5 + 1;
    auto reflectance = markStrokes(paint.ops, RGB(200, 20, 20));
    auto transmittance = markStrokes(paint.ops, RGB(20, 20, 200));
    EXPECT_EQ(reflectance.size(), marks);
    EXPECT_EQ(transmittance.size(), marks);
    // Unlike a curve's segment, a mark on the top edge is drawn.
    EXPECT_EQ(reflectance.front().y1, g.T) << "the largest value is marked on the frame's top";
    EXPECT_EQ(transmittance.front().y1, ui::valueY(g, 0.2, 0.6));
    // A cross begins 2 pixels left of its sample. The second mark belongs to sample 4, and the
    // legend's comes last.
    EXPECT_EQ(transmittance.front().x1, g.X0 - 2);
    EXPECT_EQ(transmittance[1].x1, ui::sampleX(g, 4) - 2);
    EXPECT_EQ(transmittance.back().y1, g.T + 50 + 7) << "the legend's mark";
}

INSTANTIATE_TEST_SUITE_P(Languages, MeasuredPlot,
                         testing::Values(MeasuredLanguage{"English", false, "Measured"},
                                         MeasuredLanguage{"French", true, "Mesur\u00e9"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A measurement in bands is drawn as its bands: at each band's value a thin
// line across its full width at half maximum and a mark at its centre, not
// marks along the curve; the leaf's own values in those bands are thick
// lines across the same widths, with a legend entry naming the set.
TEST_F(Plot, BandsAreDrawnAcrossTheirWidthsMeasuredThinWithAMarkTheLeafsThick) {
    fillResults(0.3, 0.6);
    // Name, centre and full width at half maximum in nm: A covers 580 to 620 and B 1550 to 1650.
    const std::vector<BandCentre> centres = {{"A", 600, 40}, {"B", 1600, 100}};
    auto bands = std::make_shared<const BandSet>(gaussianBandSet(centres, "two bands"));
    MeasuredSpectrum spectrum = measuredLeaf();
    spectrum.transmittance.present = false;
    // The set is shared: through the measurement it gives the thin lines, through plotBands below
    // the thick ones of the leaf.
    spectrum.bands = bands;
    spectrum.bandReflectance.value = {0.25, std::nan("")};
    spectrum.bandTransmittance.value = {std::nan(""), std::nan("")};
    window.measured = spectrum;
    window.plotBands = bands;
    repaint();
    ui::PlotGeometry g = geometry();
    // Pixel of any wavelength, truncated as a whole number, with dx pixels per 5 nm: 580 nm is 36
    // steps from 400.
    auto x = [&](double nm) { return g.X0 + static_cast<int>(std::trunc((nm - 400) / 5 * g.dx)); };
    auto lines = [&](COLORREF pen, int width) {
        std::vector<DrawOp> found;
        for (const DrawOp& op : paint.ops)
            if (op.kind == DrawOp::Line && op.pen == pen && op.penWidth == width && op.y1 == op.y2 &&
                op.y1 > g.T + 15 * 6)  // below the legend
                found.push_back(op);
        return found;
    };
    const COLORREF red = RGB(200, 20, 20), blue = RGB(20, 20, 200);
    // Measured: band A alone has a value; its line spans 580..620 nm, its mark 5 pixels.
    std::vector<DrawOp> thin;
    // The reflectance curve is flat at 0.15 and has the same pen and width, so it can be excluded
    // only by its height.
    for (const DrawOp& op : lines(red, 1))
        if (op.y1 != ui::valueY(g, 0.15, 0.6)) thin.push_back(op);  // not the flat curve of R
    ASSERT_EQ(thin.size(), 2u) << "one band's line and its mark, no mark along the curve";
    EXPECT_EQ(thin[0].x1, x(580));
    EXPECT_EQ(thin[0].x2, x(620) + 1);
    EXPECT_EQ(thin[0].y1, ui::valueY(g, 0.25, 0.6));
    EXPECT_EQ(thin[1].x2 - thin[1].x1, 5);
    // The mark runs from 2 pixels left of the centre c to 3 right of it; the integer division of
    // 2c + 1 by 2 gives c again.
    EXPECT_EQ((thin[1].x1 + thin[1].x2) / 2, x(600));
    // The leaf: R 0.15 and T 0.1 in both bands, thick.
    for (auto [pen, value] : {std::pair{red, 0.15}, std::pair{blue, 0.1}}) {
        auto thick = lines(pen, 3);
        // One line per band, in the order of the set, so index 1 is B. The leaf has a value there
        // although the measurement has none.
        ASSERT_EQ(thick.size(), 2u);
        EXPECT_EQ(thick[1].x1, x(1550));
        EXPECT_EQ(thick[1].x2, x(1650) + 1);
        EXPECT_NEAR(thick[1].y1, ui::valueY(g, value, 0.6), 1) << "the band value of a flat curve, to its rounding";
    }
    EXPECT_EQ(textAt(g.R - 120, g.T + 5 + 15 * 4), "Bands: two bands");
}

TEST_F(Plot, MeasuredMarksStayThroughSimulationsUntilTheFitDialogClearsThem) {
    MeasuredSpectrum spectrum = measuredLeaf();
    for (double& t : spectrum.transmittance.value) t = std::nan("");
    spectrum.transmittance.present = false;
    window.measured = spectrum;
    press(res::IDC_SIMULATION);
    ui::PlotGeometry g = geometry();
    EXPECT_EQ(textAt(g.R - 120, g.T + 50), "Measured");
    EXPECT_FALSE(markStrokes(paint.ops, RGB(200, 20, 20)).empty());
    // The legend's cross is counted by markStrokes too, so it must also leave out the blue one.
    EXPECT_TRUE(markStrokes(paint.ops, RGB(20, 20, 200)).empty()) << "no transmittance, no mark";
    EXPECT_THAT(paintedTexts(), Contains("Leaf Reflectivity"));

    // Has to be registered before the dialog opens, because a modal dialog keeps control until it
    // closes.
    platform::seams::whenModal([](CDialog& d) { platform::seams::click(*d.GetDlgItem(res::IDC_CLEAR_MEASURED)); });
    chooseFit();
    EXPECT_FALSE(window.measured.has_value());
    EXPECT_EQ(textAt(g.R - 120, g.T + 50), "(none)");
    EXPECT_TRUE(markStrokes(paint.ops, RGB(200, 20, 20)).empty());
    // Back to the 13 texts of a plot without a measurement, so the legend entry has gone and
    // nothing else with it.
    EXPECT_EQ(paintedTexts().size(), 3u + 4u + 6u);
}

}  // namespace
}  // namespace foliara
