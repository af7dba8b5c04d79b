/*
 * Supplies the plot's wording from a table keyed by text id, with English before French in each
 * row, and the offset that places the wavelength title.
 */
#include "ui/plot_texts.h"

#include "ui/bilingual.h"

namespace ui {
namespace {

constexpr Bilingual<PlotTextId> kPlotTexts[] = {
    {PlotTextId::InfiniteReflectanceLegend, "Infinite Leaf Reflectivity ", "Reflectivit\u00e9 feuille infinie "},
    {PlotTextId::ReflectanceLegend, "Leaf Reflectivity", "Reflectivit\u00e9 feuille"},
    {PlotTextId::TransmittanceLegend, "Leaf Transmittance", "Transmittance feuille"},
    {PlotTextId::Credits1, "FOLIARA by ", "FOLIARA par "},
    {PlotTextId::Credits2, "the FOLIARA authors", "the FOLIARA authors"},
    {PlotTextId::Credits3, "Interface by ", "Interface par "},
    {PlotTextId::Credits4, "the FOLIARA authors", "the FOLIARA authors"},
    {PlotTextId::WavelengthTitle, "Wavelength (nm)", "Longeur d'onde (nm)"},
};

}  // namespace

std::string plotText(PlotTextId id, bool french) {
    return lookUp<PlotTextId>(kPlotTexts, id, french);
}

// The longer French title starts further left: with XE = 400, it begins at x = 165, the English
// one at 171.
int wavelengthTitleOffset(bool french) { return french ? 35 : 29; }

}  // namespace ui
