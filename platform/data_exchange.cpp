#include "platform/data_exchange.h"

#include <QLineEdit>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "platform/c_format.h"
#include "platform/dialog.h"
#include "platform/win_app.h"
#include "platform/window_data.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips digits from position i; the number of digits skipped.
size_t skipDigits(std::string_view text, size_t& i) {
    size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
}

// [sign] digits [. digits] or [sign] . digits, then [e|E [sign] digits]:
// what a user types as a number. Names such as "inf" or hexadecimal forms,
// which the C library would read, are not numbers to a user.
bool isDecimalNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = skipDigits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits(text, i);
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (skipDigits(text, i) == 0) return false;
    }
    return i == text.size();
}

double readInCLocale(const std::string& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

void failWith(CDataExchange* pDX, const std::string& message) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

}  // namespace

namespace platform {

std::string dialogNumberText(double value) { return FormatC("%.*g", 15, value); }

std::optional<double> parseDialogNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!isDecimalNumber(text)) return std::nullopt;
    return readInCLocale(std::string(text));
}

}  // namespace platform

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0)
        if (CWnd* field = m_pDlgWnd->GetDlgItem(m_idLastControl))
            if (QWidget* widget = field->windowData().widget) {
                widget->setFocus(Qt::OtherFocusReason);
                if (auto* edit = dynamic_cast<QLineEdit*>(widget)) edit->selectAll();
            }
    throw platform::ExchangeFailure{};
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.windowData().widget) return;
    CWnd* item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!item) return;
    platform::attach(control, item->windowData().widget, id, *pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    pDX->PrepareEditCtrl(id);
    CWnd* field = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!field) return;
    if (!pDX->m_bSaveAndValidate) {
        field->SetWindowText(platform::dialogNumberText(value));
        return;
    }
    std::optional<double> number = platform::parseDialogNumber(field->GetWindowText());
    if (!number) failWith(pDX, "Please enter a number.");
    value = *number;
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value) {
    CWnd* box = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!box) return;
    if (pDX->m_bSaveAndValidate)
        value = box->SendMessageA(BM_GETCHECK) == BST_CHECKED ? TRUE : FALSE;
    else
        box->SendMessageA(BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED);
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minimum, double maximum) {
    if (!pDX->m_bSaveAndValidate || (minimum <= value && value <= maximum)) return;
    failWith(pDX, "Please enter a number between " + platform::dialogNumberText(minimum) +
                      " and " + platform::dialogNumberText(maximum) + ".");
}
