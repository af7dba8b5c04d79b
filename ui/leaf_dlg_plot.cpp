// The spectrum plot: the main window's paint handler draws the frame, the
// axes, the three curves of the last run, the marks of a measured spectrum,
// the legend, the credits and the labels, all again on every paint.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/wavelength_grid.h"
#include "platform/c_format.h"
#include "platform/dc.h"
#include "res/resource_ids.h"
#include "ui/leaf_dlg.h"
#include "ui/measured_marks.h"
#include "ui/plot_geometry.h"
#include "ui/ui_texts.h"

namespace {

using ui::TextId;

LOGFONT plotLogFont() {
    LOGFONT font{};
    font.lfHeight = 14;
    font.lfWeight = FW_NORMAL;
    std::strncpy(font.lfFaceName, "Arial", sizeof font.lfFaceName - 1);
    return font;
}

struct Curve {
    const foliara::SampleArray& values;
    CPen& pen;
    CPoint previous;
};

// Each segment is drawn only when its end lies inside the band between the
// frame's top and the baseline; the point moves on either way.
void drawCurves(CDC& dc, const ui::PlotGeometry& g, double m, Curve (&curves)[3]) {
    for (Curve& curve : curves) curve.previous = {g.X0, ui::valueY(g, curve.values[0], m)};
    for (int i = 1; i < foliara::kSampleCount; ++i) {
        int x = ui::sampleX(g, i);
        for (Curve& curve : curves) {
            dc.SelectObject(&curve.pen);
            dc.MoveTo(curve.previous.x, curve.previous.y);
            int y = ui::valueY(g, curve.values[static_cast<size_t>(i)], m);
            if (ui::endsDrawnSegment(g, y)) dc.LineTo(x, y);
            curve.previous = {x, y};
        }
    }
}

// A small cross, so that a mark reads as a sample and not as a curve.
void drawMark(CDC& dc, CPoint centre) {
    dc.MoveTo(centre.x - ui::kMarkHalfWidth, centre.y);
    dc.LineTo(centre.x + ui::kMarkHalfWidth + 1, centre.y);
    dc.MoveTo(centre.x, centre.y - ui::kMarkHalfWidth);
    dc.LineTo(centre.x, centre.y + ui::kMarkHalfWidth + 1);
}

void drawMarks(CDC& dc, const ui::PlotGeometry& g, double m, const foliara::GridSeries& series,
               CPen& pen, const std::vector<foliara::WavelengthWindow>& excluded) {
    dc.SelectObject(&pen);
    for (CPoint centre : ui::markCentres(g, series, m, excluded)) drawMark(dc, centre);
}

// A measured band: a thin line across its width, a mark at its centre.
void drawMeasuredBands(CDC& dc, const ui::PlotGeometry& g, double m, const foliara::BandSet& bands,
                       const foliara::BandSeries& series, CPen& pen) {
    dc.SelectObject(&pen);
    for (const ui::BandBar& bar : ui::bandBars(g, bands, series.value, m)) {
        dc.MoveTo(bar.left, bar.centre.y);
        dc.LineTo(bar.right + 1, bar.centre.y);
        drawMark(dc, bar.centre);
    }
}

// The leaf's value in a band: a thick level line across the band's width,
// in `pen`, which outlives the paint (the context keeps the pen it selects).
void drawModelBands(CDC& dc, const ui::PlotGeometry& g, double m, const foliara::BandSet& bands,
                    const foliara::SampleArray& curve, CPen& pen) {
    std::vector<double> values(bands.size());
    bands.apply(curve.data(), values.data());
    dc.SelectObject(&pen);
    for (const ui::BandBar& bar : ui::bandBars(g, bands, values, m)) {
        dc.MoveTo(bar.left, bar.centre.y);
        dc.LineTo(bar.right + 1, bar.centre.y);
    }
}

// The entry of the leaf's bands, at legend row `row`: "Bands: sentinel-2a".
void drawBandsLegend(CDC& dc, const ui::PlotGeometry& g, bool french, int row, const foliara::BandSet& bands,
                     CPen& reflectance, CPen& transmittance) {
    int top = g.T + 5 + 15 * row;
    dc.TextOut(g.legendX, top, ui::text(TextId::BandsLegend, french) + bands.source);
    const int middle = (g.legendLineLeft + g.legendLineRight) / 2;
    dc.SelectObject(&reflectance);
    dc.MoveTo(g.legendLineLeft, top + 7);
    dc.LineTo(middle - 1, top + 7);
    dc.SelectObject(&transmittance);
    dc.MoveTo(middle + 1, top + 7);
    dc.LineTo(g.legendLineRight, top + 7);
}

// The light grey of the wavelength windows a fit left out.
constexpr COLORREF kExcludedShade = RGB(225, 225, 225);

// Each window from its first grid sample to its last, between the frame's
// top and the baseline, under the curves.
void shadeExcluded(CDC& dc, const ui::PlotGeometry& g, const std::vector<foliara::WavelengthWindow>& excluded) {
    for (const foliara::WavelengthWindow& w : excluded) {
        int first = std::max(0, static_cast<int>(std::ceil((w.first - foliara::kFirstWavelength) / foliara::kWavelengthStep)));
        int last = std::min(foliara::kSampleCount - 1,
                            static_cast<int>(std::floor((w.last - foliara::kFirstWavelength) / foliara::kWavelengthStep)));
        if (first > last) continue;
        CRect band(ui::sampleX(g, first), g.T + 1, ui::sampleX(g, last) + 1, g.Y0);
        dc.FillSolidRect(&band, kExcludedShade);
    }
}

// Under the measured entry: the curves are a fitted leaf's.
void drawFittedLegend(CDC& dc, const ui::PlotGeometry& g, bool french, CPen& reflectance, CPen& transmittance) {
    int top = g.T + 5 + 15 * 4;
    dc.TextOut(g.legendX, top, ui::text(TextId::FittedLegend, french));
    const int middle = (g.legendLineLeft + g.legendLineRight) / 2;
    dc.SelectObject(&reflectance);
    dc.MoveTo(g.legendLineLeft, top + 7);
    dc.LineTo(middle, top + 7);
    dc.SelectObject(&transmittance);
    dc.MoveTo(middle, top + 7);
    dc.LineTo(g.legendLineRight, top + 7);
}

// The fourth entry, under the three curves': a mark of each measured quantity.
void drawMeasuredLegend(CDC& dc, const ui::PlotGeometry& g, bool french,
                        const foliara::MeasuredSpectrum& spectrum, CPen& reflectance,
                        CPen& transmittance) {
    int top = g.T + 5 + 15 * 3;
    dc.TextOut(g.legendX, top, ui::text(TextId::MeasuredLegend, french));
    // Where the other entries draw their line, one cross of each quantity.
    if (spectrum.reflectance.present) {
        dc.SelectObject(&reflectance);
        drawMark(dc, {g.legendLineLeft + 5, top + 7});
    }
    if (spectrum.transmittance.present) {
        dc.SelectObject(&transmittance);
        drawMark(dc, {g.legendLineRight - 5, top + 7});
    }
}

void drawLegend(CDC& dc, const ui::PlotGeometry& g, bool french, Curve (&curves)[3]) {
    constexpr TextId kLegends[] = {TextId::InfiniteReflectanceLegend,
                                       TextId::ReflectanceLegend,
                                       TextId::TransmittanceLegend};
    for (int entry = 0; entry < 3; ++entry) {
        int top = g.T + 5 + 15 * entry;
        dc.TextOut(g.legendX, top, ui::text(kLegends[entry], french));
        dc.SelectObject(&curves[entry].pen);
        dc.MoveTo(g.legendLineLeft, top + 7);
        dc.LineTo(g.legendLineRight, top + 7);
    }
}

void drawCredits(CDC& dc, const ui::PlotGeometry& g, bool french) {
    constexpr TextId kCredits[] = {TextId::Credits1, TextId::Credits2,
                                       TextId::Credits3, TextId::Credits4};
    for (int line = 0; line < 4; ++line)
        dc.TextOut(g.creditsX, g.creditsTop + 15 * line, ui::text(kCredits[line], french));
}

void drawLabels(CDC& dc, const ui::PlotGeometry& g, bool french, const foliara::LeafSpectra& r,
                double m) {
    dc.TextOut(g.X0 - 6, g.Y0 + 1, platform::FormatC("%4d", r.wavelength[0]));
    dc.TextOut(g.XE - 20, g.Y0 + 1,
               platform::FormatC("%4d", r.wavelength[foliara::kSampleCount - 1]));
    // XE / 2 is half the axis end's x, not the axis's middle; the title starts
    // left of it by an offset per language.
    dc.TextOut(g.XE / 2 - (french ? 35 : 29), g.Y0 + 1,
               ui::text(TextId::WavelengthTitle, french));
    dc.TextOut(g.X0 - 12, g.Y0 - 9, "0");
    dc.TextOut(g.X0 - 12, g.Y0 - g.H / 2 - 6, "%");
    dc.TextOut(g.topLabelX, g.T + 2, platform::FormatC("%3.0f", m * 100));
}

}  // namespace

void CLeafDlg::paintIcon() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, appIcon);
}

void CLeafDlg::OnPaint() {
    if (IsIconic()) return paintIcon();

    CPaintDC dc(this);
    // std::max keeps a NaN maximum, which puts everything on the baseline.
    double m = ui::roundedPlotMaximum(std::max(plotMaximum, ui::measuredMaximum(measured)));

    CPen framePen(PS_SOLID, 1, frameColor);
    CPen axisPen(PS_SOLID, 1, axisColor);
    CPen infinitePen(PS_SOLID, 1, infiniteReflectanceColor);
    CPen reflectancePen(PS_SOLID, 1, reflectanceColor);
    CPen transmittancePen(PS_SOLID, 1, transmittanceColor);
    // The leaf's values in bands, thick.
    CPen reflectanceBandPen(PS_SOLID, 3, reflectanceColor);
    CPen transmittanceBandPen(PS_SOLID, 3, transmittanceColor);

    CRect window, frame;
    GetWindowRect(&window);
    GetDlgItem(res::IDC_PLOT_FRAME)->GetWindowRect(&frame);
    ui::PlotGeometry g = ui::plotGeometry(window, frame);

    // The default white brush fills the frame, which wipes what the last
    // paint drew there: a repaint need not erase the background.
    CPen* oldPen = dc.SelectObject(&framePen);
    dc.Rectangle(g.L, g.T, g.R, g.B);
    if (plotShowsFit) shadeExcluded(dc, g, plottedExclusions);

    dc.SelectObject(&axisPen);
    const CPoint axes[6][2] = {
        {{g.X0, g.Y0}, {g.X0, g.YT}},     {{g.X0, g.YT}, {g.X0 + 5, g.YT}},
        {{g.X0, g.YM}, {g.X0 + 5, g.YM}}, {{g.X0, g.Y0}, {g.XE, g.Y0}},
        {{g.XE, g.Y0}, {g.XE, g.Y0 - 5}}, {{g.XM, g.Y0}, {g.XM, g.Y0 - 5}},
    };
    for (const auto& segment : axes) {
        dc.MoveTo(segment[0].x, segment[0].y);
        dc.LineTo(segment[1].x, segment[1].y);
    }

    Curve curves[3] = {{results.infiniteReflectance, infinitePen, {}},
                       {results.reflectance, reflectancePen, {}},
                       {results.transmittance, transmittancePen, {}}};
    drawCurves(dc, g, m, curves);
    if (plotBands) {
        drawModelBands(dc, g, m, *plotBands, results.reflectance, reflectanceBandPen);
        drawModelBands(dc, g, m, *plotBands, results.transmittance, transmittanceBandPen);
    }
    if (measured && ui::measuredInBands(*measured)) {
        drawMeasuredBands(dc, g, m, *measured->bands, measured->bandReflectance, reflectancePen);
        drawMeasuredBands(dc, g, m, *measured->bands, measured->bandTransmittance, transmittancePen);
    } else if (measured) {
        drawMarks(dc, g, m, measured->reflectance, reflectancePen, plottedExclusions);
        drawMarks(dc, g, m, measured->transmittance, transmittancePen, plottedExclusions);
    }

    CFont plotFont;
    LOGFONT logFont = plotLogFont();
    plotFont.CreateFontIndirect(&logFont);
    CFont* oldFont = dc.SelectObject(&plotFont);
    drawLegend(dc, g, frenchLanguage, curves);
    if (measured)
        drawMeasuredLegend(dc, g, frenchLanguage, *measured, reflectancePen, transmittancePen);
    if (plotShowsFit) drawFittedLegend(dc, g, frenchLanguage, reflectancePen, transmittancePen);
    if (plotBands)
        drawBandsLegend(dc, g, frenchLanguage, plotShowsFit ? 5 : measured ? 4 : 3, *plotBands, reflectanceBandPen,
                        transmittanceBandPen);
    drawCredits(dc, g, frenchLanguage);
    drawLabels(dc, g, frenchLanguage, results, m);

    CDialog::OnPaint();

    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
}
