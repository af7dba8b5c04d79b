#pragma once
// ui/: the desktop program's windows on top of platform/: the main window
// with its panel and plot, the Parameters, Input File, Fit and About dialogs
// and the fit's results box, and their bilingual texts and control tables.
//
// The main window. It holds every piece of state of a program run, shows the
// parameter panel and the plot of the last run's spectra (with the marks of
// a measured spectrum), runs a simulation when "Simulation" is pressed and
// fits the leaf to a measured spectrum from the system menu's "Fit a
// measured spectrum..." or Ctrl+F.

#include <optional>
#include <string>
#include <vector>

#include "data/coefficient_files.h"
#include "model/absorption_coefficients.h"
#include "model/leaf_optics.h"
#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"
#include "model/wavelength_window.h"
#include "platform/dialog.h"
#include "platform/progress_ctrl.h"
#include "ui/fit_choice.h"

class CLeafDlg : public CDialog {
public:
    explicit CLeafDlg(CWnd* parent = nullptr);
    ~CLeafDlg() override;

    // Writes the panel's values, labels, result-file label and path in the
    // current language; neither invalidates nor repaints.
    void UpdatePanel();

    foliara::LeafParameters parameters;
    foliara::CoefficientSpectra spectra;
    std::string resultPath;
    CProgressCtrl progressBar;
    foliara::LeafSpectra results;
    double plotMaximum = 0;  // top of the plot's value axis, before rounding
    COLORREF transmittanceColor = 0;
    COLORREF reflectanceColor = 0;
    COLORREF infiniteReflectanceColor = 0;
    COLORREF axisColor = 0;
    COLORREF frameColor = 0;
    foliara::CoefficientPaths coefficientPaths;  // pigment, water, albino, ligcell, protein
    BOOL useBuiltinSpectra = FALSE;
    BOOL frenchLanguage = FALSE;
    HICON appIcon = nullptr;
    // The Fit dialog's last choice, and the spectrum the plot marks.
    ui::FitChoice fitChoice;
    std::optional<foliara::MeasuredSpectrum> measured;
    // The leaf's R and T are drawn in these bands too, beside the curves.
    std::shared_ptr<const foliara::BandSet> plotBands;
    // The plot shows a fitted leaf (its legend says so) and shades the
    // windows that fit left out; a simulation ends both.
    bool plotShowsFit = false;
    std::vector<foliara::WavelengthWindow> plottedExclusions;

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnDestroy();
    void OnPaint();
    void OnSimulation();
    void OnLanguage();
    void OnParameters();
    void OnFit();
    void OnSysCommand(UINT id, LPARAM lParam);

private:
    void paintIcon();
    // Fits the measured spectrum with fitChoice off the interface thread,
    // plots the fitted leaf and shows the results box.
    void fitMeasuredSpectrum();
    // Disables the buttons that start other work while a fit runs.
    void enableButtons(BOOL enable);
    bool fitting = false;
};
