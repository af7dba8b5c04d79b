#pragma once
// The one table of interface texts that exist in English and in French:
// the labels of the panel and of the Parameters dialog, and the captions of
// the buttons that change with the language. The plot's texts are the
// plot's own (plot_texts.h).

#include <string>
#include <string_view>

namespace ui {

enum class TextId {
    CellDiameterPanel,   // the panel adds the unit, "(m-6)"
    CellDiameterDialog,
    AirSpace,
    LeafThickness,
    BaselineAbsorption,
    AlbinoAbsorption,
    Chlorophyll,
    Water,
    LigninCellulose,
    Nitrogen,
    ResultFileLabel,
    LanguageButton,      // names the language a press switches to
    ParametersButton,
    QuitButton,
    HelpButton,
    CancelButton,
    InputFileButton,
};

// UTF-8.
std::string text(TextId id, bool french);

}  // namespace ui
