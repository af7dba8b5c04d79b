#include "ui/ui_texts.h"

#include <cassert>
#include <string_view>

namespace ui {
namespace {

struct Bilingual {
    TextId id;
    std::string_view english;  // UTF-8
    std::string_view french;
};

// Spelling and trailing blanks are the program's own; keep them.
constexpr Bilingual kTexts[] = {
    {TextId::CellDiameterPanel, "Average leaf cell diameter (m-6)", "Diam\u00e8tre moyen des cellules (m-6)"},
    {TextId::CellDiameterDialog, "Average leaf cell diameter", "Diam\u00e8tre moyen des cellules"},
    {TextId::AirSpace, "Intercellular air space determinant", "Espace intercellulaire"},
    {TextId::LeafThickness, "Leaf thickness ", "\u00c9paiseur de la feuille"},
    {TextId::BaselineAbsorption, "Linear (baseline) absorption", "Absorbtion lin\u00e9aire minimum"},
    {TextId::AlbinoAbsorption, "Albino leaf (visible) absorption", "Absorbtion feuille blanche (visible)"},
    {TextId::Chlorophyll, "Leaf chlorophyll content (mg.m-2)", "Quantit\u00e9 de chlorophyle (mg.m-2)"},
    {TextId::Water, "Leaf water content (g.m-2) ", "Quantit\u00e9 d'eau (g.m-2) "},
    {TextId::LigninCellulose, "Lignin / cellulose content (g.m-2)", "Contenue en cellulose (g.m-2)"},
    {TextId::Nitrogen, "Nitrogen content (g.m-2)", "Contenue en Nitrate? (g.m-2)"},
    {TextId::ResultFileLabel, "Output\nFile:", "Fichier\nsortie:"},
    {TextId::LanguageButton, "&Fran\u00e7ais", "&English"},
    {TextId::ParametersButton, "&Parameters", "&Param\u00e8tres"},
    {TextId::QuitButton, "&Quit", "&Quitter"},
    {TextId::HelpButton, "&Help", "&Aide"},
    {TextId::CancelButton, "Cancel", "Canceler"},
    {TextId::InputFileButton, "Input File", "Fichier d'entre"},
    {TextId::InfiniteReflectanceLegend, "Infinite Leaf Reflectivity ", "Reflectivit\u00e9 feuille infinie "},
    {TextId::ReflectanceLegend, "Leaf Reflectivity", "Reflectivit\u00e9 feuille"},
    {TextId::TransmittanceLegend, "Leaf Transmittance", "Transmittance feuille"},
    {TextId::Credits1, "FOLIARA by ", "FOLIARA par "},
    {TextId::Credits2, "the FOLIARA authors", "the FOLIARA authors"},
    {TextId::Credits3, "Interface by ", "Interface par "},
    {TextId::Credits4, "the FOLIARA authors", "the FOLIARA authors"},
    {TextId::WavelengthTitle, "Wavelength (nm)", "Longeur d'onde (nm)"},
};

}  // namespace

std::string text(TextId id, bool french) {
    for (const Bilingual& entry : kTexts)
        if (entry.id == id) return std::string(french ? entry.french : entry.english);
    assert(!"every id has a row");
    return {};
}

}  // namespace ui
