// The parameter panel and the language switch of the main window.

#include "res/resource_ids.h"
#include "ui/leaf_dlg.h"
#include "ui/parameter_controls.h"
#include "ui/parameter_panel.h"

namespace {

// The buttons whose captions follow the language.
struct LanguageCaption {
    int control;
    ui::TextId text;
};
constexpr LanguageCaption kLanguageCaptions[] = {
    {res::IDC_LANGUAGE, ui::TextId::LanguageButton},
    {res::IDC_PARAMETERS, ui::TextId::ParametersButton},
    {IDOK, ui::TextId::QuitButton},
    {static_cast<int>(ID_HELP), ui::TextId::HelpButton},
};

}  // namespace

void CLeafDlg::UpdatePanel() {
    for (const ui::ParameterControls& row : ui::kParameterControls) {
        const foliara::ParameterInfo& info = *foliara::findParameter(row.field);
        GetDlgItem(row.ids.value)->SetWindowText(ui::panelText(info, parameters.*info.member));
        GetDlgItem(row.ids.label)->SetWindowText(ui::text(row.panelText, frenchLanguage));
    }
    GetDlgItem(res::IDC_RESULT_LABEL)->SetWindowText(ui::text(ui::TextId::ResultFileLabel, frenchLanguage));
    GetDlgItem(res::IDC_RESULT_PATH)->SetWindowText(resultPath);
}

void CLeafDlg::OnLanguage() {
    frenchLanguage = frenchLanguage ? FALSE : TRUE;
    for (const LanguageCaption& caption : kLanguageCaptions)
        GetDlgItem(caption.control)->SetWindowText(ui::text(caption.text, frenchLanguage));
    UpdatePanel();
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}
