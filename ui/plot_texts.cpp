#include "ui/plot_texts.h"

#include <cassert>
#include <string_view>

namespace ui {
namespace {

struct PlotText {
    PlotTextId id;
    std::string_view english;
    std::string_view french;
};

constexpr PlotText kPlotTexts[] = {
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
    for (const PlotText& entry : kPlotTexts)
        if (entry.id == id) return std::string(french ? entry.french : entry.english);
    assert(!"every PlotTextId has a row");
    return {};
}

int wavelengthTitleOffset(bool french) { return french ? 35 : 29; }

}  // namespace ui
