// The parameter panel and the language switch of the main window.

#include "platform/c_format.h"
#include "platform/menu.h"
#include "res/resource_ids.h"
#include "ui/leaf_dlg.h"
#include "ui/parameter_controls.h"

namespace {

// The value as the panel shows it: the parameter's panel format, with a
// decimal point whatever the desktop's locale (" 40.0", "0.0005").
std::string panelText(const foliara::ParameterInfo& info, double value) {
    // panelFormat views a string literal, so it ends with a NUL.
    return platform::FormatC(info.panelFormat.data(), value);
}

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
        GetDlgItem(row.ids.value)->SetWindowText(panelText(info, parameters.*info.member));
        GetDlgItem(row.ids.label)->SetWindowText(ui::text(row.panelText, frenchLanguage));
    }
    GetDlgItem(res::IDC_RESULT_LABEL)->SetWindowText(ui::text(ui::TextId::ResultFileLabel, frenchLanguage));
    GetDlgItem(res::IDC_RESULT_PATH)->SetWindowText(resultPath);
}

void CLeafDlg::OnLanguage() {
    frenchLanguage = frenchLanguage ? FALSE : TRUE;
    for (const LanguageCaption& caption : kLanguageCaptions)
        GetDlgItem(caption.control)->SetWindowText(ui::text(caption.text, frenchLanguage));
    if (CMenu* systemMenu = GetSystemMenu(FALSE))
        systemMenu->ModifyMenu(res::IDM_FIT, ui::text(ui::TextId::FitMenuItem, frenchLanguage));
    UpdatePanel();
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}
