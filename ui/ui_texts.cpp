#include "ui/ui_texts.h"

#include "ui/bilingual.h"

namespace ui {
namespace {

// Spelling and trailing blanks are the program's own; keep them.
constexpr Bilingual<TextId> kTexts[] = {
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
};

}  // namespace

std::string text(TextId id, bool french) { return lookUp<TextId>(kTexts, id, french); }

}  // namespace ui
