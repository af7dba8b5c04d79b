#pragma once
// The one table of interface texts that exist in English and in French:
// the labels of the panel and of the Parameters dialog, the captions of the
// buttons that change with the language, the plot's texts, and the Fit
// dialog and its results box.

#include <initializer_list>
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
    // The main window's system-menu item for the fit, and the Fit dialog.
    FitMenuItem,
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
    // The fit's refusals; %1, %2... stand for the values that follow the text.
    FitConfoundedCellDiameter,
    FitFixedOutsideRange,    // %1 label, %2 value, %3 and %4 the range
    FitBoundsRefused,        // %1 label
    FitWindowReversed,       // %1 and %2 the window's ends
    FitNoReflectance,
    FitNoTransmittance,
    FitTooFewSamples,        // %1 samples, %2 free parameters, %3 samples needed
    // The measured-spectrum reader's refusals.
    CellPlace,               // %1 file, %2 line, %3 column, %4 the cell's text
    CellNotANumber,
    CellNotFinite,
    CellBelowRange,          // %1 and %2 the lowest and highest values accepted
    CellAboveRange,
    CellNegativeSigma,
    CellZeroSigma,
    TickValuesInPercent,
    SpectrumRefused,         // %1 the reader's message
    SpectrumUnreadable,
    // What the Fit dialog shows of the spectrum it loaded.
    ValuesInPercent,
    PhysicalBounds,          // the Fit dialog's box: bounds at the model's physical domain
    CalibratedCoefficients,  // the Fit dialog's box: the shipped calibrated set
    UpperBound,              // which end of its bounds a parameter reached
    LowerBound,
    LoadedSpectrum,          // %1 and %2 the range in nm, %3 samples, %4 HasRandT, HasROnly or HasTOnly
    HasRandT,
    HasROnly,
    HasTOnly,
    FittedLegend,
    BandsLegend,             // followed by the band set's source: "Bands: sentinel-2a"
    LayersUnit,
    CopyButton,
    SaveButton,
    SaveFitsFailed,          // %1 the file, %2 why
    // The fit's results box.
    FitResultsCaption,
    RmseReflectance,
    RmseTransmittance,
    FitStatus,
    FitUsed,                 // %1 the coefficients, %2 the bounds, %3 the prior
    SurfaceReflectance,      // the results box's row of the measurement model's surface term
    CalibratedSetUsed,
    BuiltinTablesUsed,
    WindowFilesUsed,
    ValidRangesUsed,
    PhysicalDomainUsed,
    SetPriorUsed,            // the coefficient set's structure prior
    NoPriorUsed,
    AtBound,
    NotIdentifiable,
    UseTheseValues,
    CloseButton,
    Converged,
    NotConverged,
};

// UTF-8.
std::string text(TextId id, bool french);

// The text with %1, %2, ... replaced by the values, in that order.
std::string formattedText(TextId id, bool french, std::initializer_list<std::string> values);

}  // namespace ui
