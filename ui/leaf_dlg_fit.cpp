// The main window's Fit...: the Fit dialog, the fit off the interface
// thread, the fitted leaf in the plot and on the panel, and the results box
// whose "Use these values" makes them the window's parameters.

#include <exception>

#include "data/spectra_sources.h"
#include "inversion/spectrum_fit.h"
#include "platform/background_work.h"
#include "platform/win_app.h"
#include "report/fits_table.h"
#include "res/resource_ids.h"
#include "res/version.h"
#include "ui/adopted_values.h"
#include "ui/fit_dlg.h"
#include "ui/fit_refusal_text.h"
#include "ui/fit_results_dlg.h"
#include "ui/leaf_dlg.h"
#include "ui/plot_geometry.h"
#include "ui/window_run_observer.h"

namespace {

// The progress bar cannot know how far a fit has come: it cycles through
// its range while the fit runs, one step per tick.
constexpr int kProgressSteps = 20;
constexpr int kTickMilliseconds = 50;

// The buttons that would start other work while a fit runs.
constexpr int kBusyButtons[] = {IDOK, res::IDC_SIMULATION, res::IDC_PARAMETERS, res::IDC_LANGUAGE};

}  // namespace

void CLeafDlg::OnFit() {
    // The menu and Ctrl+F stay open while a fit runs: one fit at a time.
    if (fitting) return;
    CFitDlg dialog;
    dialog.choice = fitChoice;
    dialog.measured = measured;
    dialog.parameters = parameters;
    dialog.frenchLanguage = frenchLanguage;
    INT_PTR answer = dialog.DoModal();
    if (answer == res::IDC_CLEAR_MEASURED) {
        measured.reset();
        fitChoice.path.clear();
    } else if (answer == IDOK) {
        fitChoice = dialog.choice;
        measured = dialog.measured;
    } else {
        return;
    }
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
    if (answer == IDOK) fitMeasuredSpectrum();
}

void CLeafDlg::enableButtons(BOOL enable) {
    fitting = !enable;
    for (int id : kBusyButtons) GetDlgItem(id)->EnableWindow(enable);
}

void CLeafDlg::fitMeasuredSpectrum() {
    ui::WindowRunObserver observer(progressBar);
    foliara::CoefficientSpectra windowCoefficients;
    if (!fitChoice.calibratedSet &&
        !foliara::spectraLoader(useBuiltinSpectra, coefficientPaths)(windowCoefficients, observer))
        return;
    const foliara::CoefficientSpectra coefficients = ui::fitCoefficients(fitChoice, windowCoefficients);

    // The worker reads copies only: nothing it touches belongs to a window.
    const foliara::MeasuredSpectrum spectrum = *measured;
    const foliara::FitSettings settings = ui::fitSettingsOf(fitChoice, parameters);
    foliara::FitResult fitted;
    std::string refusal;
    enableButtons(FALSE);
    progressBar.SendMessageA(PBM_SETRANGE, 0, MAKELPARAM(0, kProgressSteps));
    progressBar.SendMessageA(PBM_SETSTEP, 1);
    progressBar.SendMessageA(PBM_SETPOS, 0);
    try {
        platform::runOffInterfaceThread(
            [&] {
                foliara::SpectrumFitter fitter(coefficients, settings);
                fitted = fitter.fit(spectrum);
            },
            [this] { progressBar.SendMessageA(PBM_STEPIT); }, kTickMilliseconds);
    } catch (const foliara::FitSettingsError& e) {
        refusal = ui::fitRefusalText(e, frenchLanguage);
    } catch (const std::exception& e) {
        // The solver's own failures: a message, and the window as it was.
        refusal = e.what();
    }
    progressBar.SendMessageA(PBM_SETPOS, 0);
    enableButtons(TRUE);
    // Escape or the close box ended the window while the fit ran: nothing
    // is left to show the fit in.
    if (!IsWindowVisible()) return;
    if (!refusal.empty()) {
        AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    // While the box is open panel and plot show the fitted leaf; closed
    // without its values, both show the earlier leaf again.
    const foliara::LeafParameters current = parameters;
    const foliara::CoefficientSpectra currentSpectra = spectra;
    const foliara::LeafSpectra currentResults = results;
    const double currentMaximum = plotMaximum;
    const bool currentShowsFit = plotShowsFit;
    const std::vector<foliara::WavelengthWindow> currentExclusions = plottedExclusions;
    spectra = coefficients;
    // The fitted spectra as the fit met the measurement: R with its surface reflectance.
    results = foliara::fittedSpectra(fitted, coefficients);
    plotMaximum = ui::plotMaximumAfter(foliara::RunStatus::Completed, results);
    plotShowsFit = true;
    plottedExclusions = settings.exclude;
    parameters = fitted.parameters;
    UpdatePanel();
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();

    CFitResultsDlg box;
    box.result = fitted;
    box.source = spectrum.source;
    box.settings = settings;
    const foliara::SpectraSources sources =
        fitChoice.calibratedSet ? foliara::SpectraSources{foliara::SpectraBase::Calibrated}
                                : foliara::windowSources(useBuiltinSpectra != FALSE, coefficientPaths);
    box.metadata = foliara::fitsMetadata(foliara::version::kDottedVersion, "foliara", sources, settings);
    box.calibratedSet = fitChoice.calibratedSet;
    box.builtinTables = useBuiltinSpectra != FALSE;
    box.frenchLanguage = frenchLanguage;
    if (box.DoModal() == res::IDC_USE_VALUES) {
        parameters = ui::adoptedValues(fitted.parameters);
    } else {
        parameters = current;
        spectra = currentSpectra;
        results = currentResults;
        plotMaximum = currentMaximum;
        plotShowsFit = currentShowsFit;
        plottedExclusions = currentExclusions;
    }
    UpdatePanel();
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}
