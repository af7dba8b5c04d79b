/*
 * Looks up interface texts by id in a constant table that holds the English and French wording
 * side by side, and fills values into those texts that carry numbered marks. A caller passes the
 * id and a language flag on each call, so no current language is stored here and a change of
 * language takes effect only for texts fetched afterwards. Plain labels come straight from the
 * lookup; messages with marks go through the formatting function, which first does the same lookup
 * and then edits its own copy. The table is never modified, so calls share no changing state and
 * may come in any order.
 */
#include "ui/ui_texts.h"

#include <cassert>
#include <string_view>

#include "inversion/fit_settings.h"

namespace ui {
namespace {

// One row of the table, filled by position: id, then English, then French. Both texts have the
// same type, so swapping the two members, or the two strings in a row, still compiles and silently
// swaps the languages. A row that leaves out its last string also compiles, and its French text is
// then empty.
struct Bilingual {
    // The search key. Rows are matched by this value and not by their position, so the table need
    // not follow the order of the enum: SurfaceReflectance stands before FitUsed in the table but
    // after it in the enum. If two rows had the same id, the later one would never be reached.
    TextId id;
    std::string_view english;  // UTF-8
    // Must carry the same numbered marks as the English text, because one list of values serves
    // both languages. The marks may stand in another order or be repeated, since they are found by
    // number.
    std::string_view french;
};

// FitConfoundedCellDiameter says how many absorption terms there are.
static_assert(foliara::kAbsorptionTerms.size() == 6, "say \"all six\" anew in both languages");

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
    {TextId::MeasuredLegend, "Measured", "Mesur\u00e9"},
    {TextId::FitMenuItem, "Fit a measured spectrum...", "Ajuster un spectre mesur\u00e9..."},
    {TextId::FitCaption, "Fit", "Ajustement"},
    {TextId::MeasuredSpectrumButton, "Measured spectrum...", "Spectre mesur\u00e9..."},
    {TextId::NoMeasuredSpectrum, "(no spectrum chosen)", "(aucun spectre choisi)"},
    {TextId::FitToLabel, "Fit to:", "Ajuster :"},
    {TextId::Reflectance, "Reflectance", "R\u00e9flectance"},
    {TextId::Transmittance, "Transmittance", "Transmittance"},
    {TextId::FreeParameters, "Free parameters", "Param\u00e8tres libres"},
    {TextId::CellDiameterNote,
     "The cell diameter multiplies every absorption term: fitted with all of them, it cannot be "
     "told apart. Free it only with some absorption terms fixed.",
     "Le diam\u00e8tre des cellules multiplie chaque terme d'absorption : ajust\u00e9 avec eux "
     "tous, il ne peut en \u00eatre distingu\u00e9. Ne le lib\u00e9rez qu'avec certains fix\u00e9s."},
    {TextId::ExcludedWindows, "Excluded windows (nm):", "Fen\u00eatres exclues (nm) :"},
    {TextId::OkButton, "OK", "OK"},
    {TextId::ClearButton, "Clear", "Effacer"},
    {TextId::ChooseASpectrum, "Choose a measured spectrum to fit.",
     "Choisissez un spectre mesur\u00e9 \u00e0 ajuster."},
    {TextId::TickRorT, "Tick reflectance, transmittance or both.",
     "Cochez la r\u00e9flectance, la transmittance ou les deux."},
    {TextId::TickAFreeParameter, "Tick at least one free parameter.",
     "Cochez au moins un param\u00e8tre libre."},
    {TextId::WindowsRefused,
     "Please enter wavelength windows as FIRST:LAST in nm, separated by commas, such as "
     "1340:1460,1790:1960.",
     "Entrez les fen\u00eatres en nm sous la forme PREMIER:DERNIER, s\u00e9par\u00e9es par des "
     "virgules, par exemple 1340:1460,1790:1960."},
    {TextId::FitConfoundedCellDiameter,
     "The average leaf cell diameter cannot be fitted together with all six absorption terms: a "
     "cell's absorption is its diameter times their sum, so a larger diameter with smaller terms "
     "gives the same spectrum. Untick the cell diameter or one of the six.",
     "Le diam\u00e8tre moyen des cellules ne peut \u00eatre ajust\u00e9 avec les six termes "
     "d'absorption \u00e0 la fois : l'absorption d'une cellule est son diam\u00e8tre fois leur "
     "somme, si bien qu'un diam\u00e8tre plus grand avec des termes plus petits donne le m\u00eame "
     "spectre. D\u00e9cochez le diam\u00e8tre ou l'un des six."},
    {TextId::FitFixedOutsideRange,
     "%1 is %2, outside its valid range, %3 to %4. Change it in the Parameters dialog or tick it "
     "as free.",
     "%1 vaut %2, hors de son domaine valide, de %3 \u00e0 %4. Modifiez-le dans le dialogue "
     "Param\u00e8tres ou cochez-le comme libre."},
    {TextId::FitBoundsRefused, "The bounds of %1 are refused.", "Les bornes de %1 sont refus\u00e9es."},
    {TextId::FitWindowReversed, "The window from %1 to %2 nm ends before it starts.",
     "La fen\u00eatre de %1 \u00e0 %2 nm finit avant de commencer."},
    {TextId::FitNoReflectance, "The measured spectrum has no reflectance to fit.",
     "Le spectre mesur\u00e9 n'a pas de r\u00e9flectance \u00e0 ajuster."},
    {TextId::FitNoTransmittance, "The measured spectrum has no transmittance to fit.",
     "Le spectre mesur\u00e9 n'a pas de transmittance \u00e0 ajuster."},
    {TextId::FitTooFewSamples,
     "The measured spectrum keeps %1 samples for %2 free parameters; the fit needs at least %3. "
     "Exclude fewer wavelengths or free fewer parameters.",
     "Le spectre mesur\u00e9 garde %1 \u00e9chantillons pour %2 param\u00e8tres libres ; "
     "l'ajustement en demande au moins %3. Excluez moins de longueurs d'onde ou lib\u00e9rez moins "
     "de param\u00e8tres."},
    {TextId::CellPlace, "%1, line %2, column %3: \u201c%4\u201d", "%1, ligne %2, colonne %3 : \u00ab %4 \u00bb"},
    {TextId::CellNotANumber, "is not a number.", "n'est pas un nombre."},
    {TextId::CellNotFinite, "is not a finite number.", "n'est pas un nombre fini."},
    {TextId::CellBelowRange, "is below %1: measured values lie between %1 and %2.",
     "est inf\u00e9rieur \u00e0 %1 : les valeurs mesur\u00e9es vont de %1 \u00e0 %2."},
    {TextId::CellAboveRange, "is above %2: measured values lie between %1 and %2.",
     "est sup\u00e9rieur \u00e0 %2 : les valeurs mesur\u00e9es vont de %1 \u00e0 %2."},
    {TextId::CellNegativeSigma, "is a negative standard deviation.", "est un \u00e9cart type n\u00e9gatif."},
    {TextId::CellZeroSigma, "is a standard deviation of 0, which would give the sample infinite weight.",
     "est un \u00e9cart type nul, qui donnerait \u00e0 l'\u00e9chantillon un poids infini."},
    {TextId::TickValuesInPercent, "If the file holds percentages, tick \u201cValues in %\u201d.",
     "Si le fichier contient des pourcentages, cochez \u00ab Valeurs en % \u00bb."},
    {TextId::SpectrumRefused, "The measured spectrum is refused: %1", "Le spectre mesur\u00e9 est refus\u00e9 : %1"},
    {TextId::SpectrumUnreadable, "The measured spectrum cannot be read: %1",
     "Le spectre mesur\u00e9 ne peut \u00eatre lu : %1"},
    {TextId::ValuesInPercent, "Values in %", "Valeurs en %"},
    {TextId::PhysicalBounds, "Physical bounds", "Bornes physiques"},
    {TextId::CalibratedCoefficients, "Calibrated coefficients", "Coefficients calibr\u00e9s"},
    {TextId::UpperBound, "upper", "haute"},
    {TextId::LowerBound, "lower", "basse"},
    {TextId::LoadedSpectrum, "%1 to %2 nm, %3 measured samples, %4",
     "de %1 \u00e0 %2 nm, %3 \u00e9chantillons mesur\u00e9s, %4"},
    {TextId::HasRandT, "R and T", "R et T"},
    {TextId::HasROnly, "R only", "R seulement"},
    {TextId::HasTOnly, "T only", "T seulement"},
    {TextId::FittedLegend, "Fitted", "Ajust\u00e9"},
    {TextId::BandsLegend, "Bands: ", "Bandes : "},
    {TextId::LayersUnit, "layers", "couches"},
    {TextId::CopyButton, "Copy", "Copier"},
    {TextId::SaveButton, "Save...", "Enregistrer..."},
    {TextId::SaveFitsFailed, "The fit could not be saved in %1: %2. Any earlier file of that name is unchanged.",
     "L'ajustement n'a pu \u00eatre enregistr\u00e9 dans %1 : %2. Un fichier de ce nom d\u00e9j\u00e0 pr\u00e9sent est inchang\u00e9."},
    {TextId::FitResultsCaption, "Fit results", "R\u00e9sultat de l'ajustement"},
    {TextId::RmseReflectance, "RMSE of reflectance", "RMSE de la r\u00e9flectance"},
    {TextId::RmseTransmittance, "RMSE of transmittance", "RMSE de la transmittance"},
    {TextId::FitStatus, "Fit: ", "Ajustement : "},
    {TextId::SurfaceReflectance, "Surface reflectance", "R\u00e9flectance de surface"},
    {TextId::FitUsed, "Coefficients: %1; bounds: %2; prior: %3", "Coefficients : %1 ; bornes : %2 ; a priori : %3"},
    {TextId::CalibratedSetUsed, "calibrated set", "jeu calibr\u00e9"},
    {TextId::BuiltinTablesUsed, "built-in tables", "tables int\u00e9gr\u00e9es"},
    {TextId::WindowFilesUsed, "the window's files", "fichiers de la fen\u00eatre"},
    {TextId::ValidRangesUsed, "valid ranges", "domaines de validit\u00e9"},
    {TextId::PhysicalDomainUsed, "physical domain", "domaine physique"},
    {TextId::SetPriorUsed, "the set's, on the structure", "celui du jeu, sur la structure"},
    {TextId::NoPriorUsed, "none", "aucun"},
    {TextId::AtBound, "at bound", "en but\u00e9e"},
    {TextId::NotIdentifiable, "not identifiable", "non identifiable"},
    {TextId::UseTheseValues, "Use these values", "Utiliser ces valeurs"},
    {TextId::CloseButton, "Close", "Fermer"},
    {TextId::Converged, "converged", "converg\u00e9"},
    {TextId::NotConverged, "not converged", "non converg\u00e9"},
};

}  // namespace

// Scans the rows from the top and returns a copy of the chosen column, so the caller owns the
// string and may change it, as formattedText does. For LanguageButton, french == false gives the
// word for French, since that button shows the language a press switches to.
std::string text(TextId id, bool french) {
    // A linear search over a short table; it ends at the first row with a matching id.
    for (const Bilingual& entry : kTexts)
        if (entry.id == id) return std::string(french ? entry.french : entry.english);
    // Reached only when no row matched. The negated literal is false, so the assert fires and
    // prints the sentence. Nothing checks this at compile time: a new TextId without a row builds,
    // and is noticed only when it is asked for.
    assert(!"every id has a row");
    // With NDEBUG defined the assert vanishes, and an id without a row yields an empty string.
    return {};
}

// Takes the values in mark order: the first replaces %1, the second %2. Numbers must already be
// turned into text, in the form the user is to see. At most nine values are supported, because a
// mark is one digit long.
std::string formattedText(TextId id, bool french, std::initializer_list<std::string> values) {
    // A private copy, edited in place below; the table row keeps its marks for the next call.
    std::string result = text(id, french);
    // An array rather than a pointer to the literal, because its digit is changed in the loop.
    char mark[] = "%1";
    // Values beyond the marks in the text have no effect, and an empty list returns the text as it
    // stands.
    for (const std::string& value : values) {
        // Replaces every occurrence, as CellBelowRange uses %1 twice. The search resumes behind
        // the inserted value, so a value that itself contains the current mark cannot make the
        // loop endless. With FitWindowReversed in English and "700", "650": %1 is found at 16,
        // "700" fills 16 to 18 and the search goes on from 19; on the next pass %2 is found at 23.
        for (auto at = result.find(mark); at != std::string::npos; at = result.find(mark, at + value.size()))
            result.replace(at, 2, value);
        // Turns "%1" into "%2" and so on; digits are consecutive in C++ character sets. After "%9"
        // the next character is no digit, hence the limit of nine.
        ++mark[1];
    }
    // A mark for which no value was given is still in the text, visible to the user. A % without a
    // matching digit, as in "Values in %", is left alone.
    return result;
}

}  // namespace ui
