/*
 * Runs the dialog where a user picks a measured spectrum and the options of its fit. A file is
 * read as soon as it is picked, and again when the percent box changes; a refused reading leaves
 * the former spectrum in place. The other boxes reach choice only through DoDataExchange, which on
 * saving also checks that they make a possible fit. Between exchanges the controls, not choice,
 * hold the current ticks, and showSpectrum keeps them in step with what the spectrum contains.
 */
#include "ui/fit_dlg.h"

#include "data/measured_spectrum_reader.h"
#include "settings/option_error.h"
#include "platform/file_dialog.h"
#include "platform/win_app.h"
#include "res/resource_ids.h"
#include "ui/fit_refusal_text.h"
#include "ui/parameter_controls.h"
#include "ui/spectrum_refusal_text.h"
#include "ui/ui_texts.h"

namespace {

using ui::TextId;

constexpr const char* kSpectrumFilter = "Spectrum (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*||";

struct Caption {
    int control;
    TextId text;
};
constexpr Caption kCaptions[] = {
    {res::IDC_MEASURED_FILE, TextId::MeasuredSpectrumButton},
    {res::IDC_USE_LABEL, TextId::FitToLabel},
    {res::IDC_USE_REFLECTANCE, TextId::Reflectance},
    {res::IDC_USE_TRANSMITTANCE, TextId::Transmittance},
    {res::IDC_PERCENT, TextId::ValuesInPercent},
    {res::IDC_PHYSICAL_BOUNDS, TextId::PhysicalBounds},
    {res::IDC_CALIBRATED_SET, TextId::CalibratedCoefficients},
    {res::IDC_FREE_GROUP, TextId::FreeParameters},
    {res::IDC_CELL_DIAMETER_NOTE, TextId::CellDiameterNote},
    {res::IDC_EXCLUDE_LABEL, TextId::ExcludedWindows},
    {IDOK, TextId::OkButton},
    {IDCANCEL, TextId::CancelButton},
    {res::IDC_CLEAR_MEASURED, TextId::ClearButton},
};

// k indexes kParameterTable and choice.free alike, so a box and its flag always belong to the same
// parameter.
int freeBox(std::size_t k) { return ui::controlsOf(foliara::kParameterTable[k].field).ids.freeBox; }

// DDX_Check works on an int-sized BOOL, not a bool, hence the copy. When the controls are being
// filled, value just gets back what it held.
void exchangeCheck(CDataExchange* pDX, int id, bool& value) {
    BOOL state = value ? TRUE : FALSE;
    DDX_Check(pDX, id, state);
    value = state != FALSE;
}

}  // namespace

CFitDlg::CFitDlg(CWnd* parent) : CDialog(res::IDD_FIT, parent) {}

CFitDlg::~CFitDlg() = default;

const platform::MessageMap& CFitDlg::messageMap() {
    using namespace platform;
    // Built on the first call and kept, so the returned reference stays valid. It chains to the
    // map of CDialog for the messages not listed here.
    static const MessageMap map = messageMapOf(
        CDialog::messageMap(), {
                                   onClicked(res::IDC_MEASURED_FILE, &CFitDlg::OnMeasuredFile),
                                   onClicked(res::IDC_CLEAR_MEASURED, &CFitDlg::OnClear),
                                   onClicked(res::IDC_PERCENT, &CFitDlg::OnPercent),
                               });
    return map;
}

BOOL CFitDlg::OnInitDialog() {
    SetWindowText(ui::text(TextId::FitCaption, frenchLanguage));
    for (const Caption& caption : kCaptions)
        GetDlgItem(caption.control)->SetWindowText(ui::text(caption.text, frenchLanguage));
    for (std::size_t k = 0; k < foliara::kParameterCount; ++k)
        GetDlgItem(freeBox(k))->SetWindowText(
            ui::text(ui::controlsOf(foliara::kParameterTable[k].field).panelText, frenchLanguage));
    // As in MFC, the base call fills the boxes from choice through DoDataExchange. showSpectrum
    // has to follow it, or the ticks it removes would be put back.
    CDialog::OnInitDialog();
    showSpectrum();
    return TRUE;
}

void CFitDlg::showSpectrum() {
    GetDlgItem(res::IDC_MEASURED_NAME)
        ->SetWindowText(measured ? choice.path : ui::text(TextId::NoMeasuredSpectrum, frenchLanguage));
    const bool hasR = measured && measured->reflectance.present;
    const bool hasT = measured && measured->transmittance.present;
    std::string summary;
    if (measured)
        summary = ui::formattedText(
            TextId::LoadedSpectrum, frenchLanguage,
            {foliara::generalText(measured->firstWavelength), foliara::generalText(measured->lastWavelength),
             std::to_string(measured->measuredWavelengths),
             ui::text(hasR && hasT ? TextId::HasRandT : hasR ? TextId::HasROnly : TextId::HasTOnly,
                      frenchLanguage)});
    GetDlgItem(res::IDC_MEASURED_SUMMARY)->SetWindowText(summary);
    // With no spectrum both flags are false, so both boxes are disabled and unticked.
    GetDlgItem(res::IDC_USE_REFLECTANCE)->EnableWindow(hasR ? TRUE : FALSE);
    GetDlgItem(res::IDC_USE_TRANSMITTANCE)->EnableWindow(hasT ? TRUE : FALSE);
    // What the spectrum lacks cannot stay ticked.
    if (!hasR) GetDlgItem(res::IDC_USE_REFLECTANCE)->SendMessageA(BM_SETCHECK, BST_UNCHECKED);
    if (!hasT) GetDlgItem(res::IDC_USE_TRANSMITTANCE)->SendMessageA(BM_SETCHECK, BST_UNCHECKED);
}

// The order matters: PrepareEditCtrl names the control that gets the focus, the message is shown,
// and Fail comes last because in MFC it throws and so ends the exchange. The checks in
// DoDataExchange rely on that to stop at the first refusal.
void CFitDlg::refuse(CDataExchange* pDX, int control, const std::string& message) {
    pDX->PrepareEditCtrl(control);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

void CFitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    exchangeCheck(pDX, res::IDC_USE_REFLECTANCE, choice.useReflectance);
    exchangeCheck(pDX, res::IDC_USE_TRANSMITTANCE, choice.useTransmittance);
    exchangeCheck(pDX, res::IDC_PERCENT, choice.percent);
    exchangeCheck(pDX, res::IDC_PHYSICAL_BOUNDS, choice.physicalBounds);
    exchangeCheck(pDX, res::IDC_CALIBRATED_SET, choice.calibratedSet);
    for (std::size_t k = 0; k < foliara::kParameterCount; ++k) exchangeCheck(pDX, freeBox(k), choice.free[k]);
    CWnd* exclude = GetDlgItem(res::IDC_EXCLUDE);
    // Filling the controls ends here; the checks below concern only a choice being saved.
    if (!pDX->m_bSaveAndValidate) {
        exclude->SetWindowText(choice.exclude);
        return;
    }
    choice.exclude = exclude->GetWindowText();
    if (!measured) refuse(pDX, res::IDC_MEASURED_FILE, ui::text(TextId::ChooseASpectrum, frenchLanguage));
    // Reads the flags exchanged above, so a tick that showSpectrum removed counts as not chosen.
    if (!choice.useReflectance && !choice.useTransmittance)
        refuse(pDX, res::IDC_USE_REFLECTANCE, ui::text(TextId::TickRorT, frenchLanguage));
    bool anyFree = false;
    for (bool free : choice.free) anyFree = anyFree || free;
    if (!anyFree) refuse(pDX, freeBox(0), ui::text(TextId::TickAFreeParameter, frenchLanguage));
    try {
        // The settings are built only for the exceptions this may throw, and the result is
        // dropped: a bad window or an impossible combination is refused while the dialog is still
        // open to correct it.
        ui::fitSettingsOf(choice, parameters);
    } catch (const foliara::OptionError&) {
        refuse(pDX, res::IDC_EXCLUDE, ui::text(TextId::WindowsRefused, frenchLanguage));
    } catch (const foliara::FitSettingsError& e) {
        // An index outside the parameter table falls back to the first box, since freeBox would
        // otherwise read past the table.
        refuse(pDX, freeBox(e.parameter < foliara::kParameterCount ? e.parameter : 0),
               ui::fitRefusalText(e, frenchLanguage));
    }
}

// Asks the control itself, because choice.percent is as old as the last exchange and a file may be
// read before the next one.
bool CFitDlg::percentTicked() {
    return GetDlgItem(res::IDC_PERCENT)->SendMessageA(BM_GETCHECK) == BST_CHECKED;
}

// Shows the refusal itself and returns false, so callers add no message and only restore their
// state.
bool CFitDlg::readSpectrum(const std::string& path) {
    try {
        // The dialog offers no option to quote: its own box says percentages.
        measured = foliara::readMeasuredSpectrum(path, {percentTicked(), ""});
        return true;
    } catch (const foliara::MeasuredSpectrumError& e) {
        AfxMessageBox(ui::spectrumRefusalText(e, frenchLanguage != FALSE), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

void CFitDlg::OnPercent() {
    // The chosen file is read again as the box now says; if it is refused
    // so, the box goes back and the spectrum stays as it was read.
    if (choice.path.empty() || !measured) return;
    std::optional<foliara::MeasuredSpectrum> before = measured;
    if (readSpectrum(choice.path)) {
        showSpectrum();
        return;
    }
    measured = before;
    // By now the click has changed the box, so setting the opposite of its present state undoes
    // the click. BM_SETCHECK sends no click notification, so this handler does not run again.
    GetDlgItem(res::IDC_PERCENT)->SendMessageA(BM_SETCHECK, percentTicked() ? BST_UNCHECKED : BST_CHECKED);
}

void CFitDlg::OnMeasuredFile() {
    CFileDialog dialog(TRUE, nullptr, choice.path.c_str(), OFN_HIDEREADONLY, kSpectrumFilter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    // The spectrum chosen before, if any, stays when this one is refused.
    std::optional<foliara::MeasuredSpectrum> before = measured;
    if (!readSpectrum(dialog.GetPathName())) {
        measured = before;
        return;
    }
    // Set only after a successful reading, so that path and measured always name the same file.
    // Both change at once, without waiting for OK.
    choice.path = dialog.GetPathName();
    // A new spectrum is fitted to everything it has.
    GetDlgItem(res::IDC_USE_REFLECTANCE)->SendMessageA(BM_SETCHECK, BST_CHECKED);
    GetDlgItem(res::IDC_USE_TRANSMITTANCE)->SendMessageA(BM_SETCHECK, BST_CHECKED);
    // Has to follow the two ticks: for a file with reflectance alone it takes the transmittance
    // tick away again and disables that box.
    showSpectrum();
}

// Closes with the button's own id, which tells the caller of DoModal this apart from OK and
// Cancel. EndDialog runs no exchange, so nothing is checked and the ticks do not reach choice.
void CFitDlg::OnClear() { EndDialog(res::IDC_CLEAR_MEASURED); }
