#pragma once
// The one table of interface texts that exist in English and in French:
// the labels of the panel and of the Parameters dialog, the captions of the
// buttons that change with the language, the plot's texts, and the Fit
// dialog and its results box.

#include <string>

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
    InfiniteReflectanceLegend,
    ReflectanceLegend,
    TransmittanceLegend,
    Credits1,
    Credits2,
    Credits3,
    Credits4,
    WavelengthTitle,
    MeasuredLegend,
    // The main window's Fit... button and the Fit dialog.
    FitButton,
    FitCaption,
    MeasuredSpectrumButton,
    NoMeasuredSpectrum,
    FitToLabel,
    Reflectance,
    Transmittance,
    FreeParameters,
    CellDiameterNote,
    ExcludedWindows,
    OkButton,
    ClearButton,
    ChooseASpectrum,
    TickRorT,
    TickAFreeParameter,
    WindowsRefused,
    // The fit's results box.
    FitResultsCaption,
    RmseReflectance,
    RmseTransmittance,
    FitStatus,
    AtBound,
    NotIdentifiable,
    UseTheseValues,
    CloseButton,
    Converged,
    NotConverged,
};

// UTF-8.
std::string text(TextId id, bool french);

}  // namespace ui
