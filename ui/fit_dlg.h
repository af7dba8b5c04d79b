#pragma once
// The Fit dialog: the measured spectrum's file, whether to fit its
// reflectance, its transmittance or both (only what the file has can be
// ticked), which parameters are free, and wavelength windows to leave out.
// It works on copies that the opener sets before the run and takes back only
// when the run ends with IDOK; it ends with IDC_CLEAR_MEASURED when the user
// asks to drop the measured spectrum.

#include <optional>

#include "model/leaf_parameters.h"
#include "model/measured_spectrum.h"
#include "platform/dialog.h"
#include "ui/fit_choice.h"

class CFitDlg : public CDialog {
public:
    explicit CFitDlg(CWnd* parent = nullptr);
    ~CFitDlg() override;

    ui::FitChoice choice;
    std::optional<foliara::MeasuredSpectrum> measured;  // read from choice.path
    foliara::LeafParameters parameters;                 // the fixed ones' values
    BOOL frenchLanguage = FALSE;                        // the dialog only reads it

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnMeasuredFile();
    void OnClear();
    void OnPercent();

private:
    // The file's name and the reflectance and transmittance boxes, enabled
    // for what the spectrum has.
    void showSpectrum();
    bool percentTicked();
    // Reads the spectrum into `measured` as the percent box says; false,
    // after the reader's message, when it is refused.
    bool readSpectrum(const std::string& path);
    // Shows the message and ends the exchange with the focus on control.
    void refuse(CDataExchange* pDX, int control, const std::string& message);
};
