/*
 * Moves values between a dialog's members and its controls, in the direction that
 * m_bSaveAndValidate gives, and abandons the exchange by exception at the first bad field.
 * DDX_Text notes its field id before it reads, so a DDV_MinMaxDouble that follows it directly
 * blames the same field. Both report through failWith, which shows the message and then calls Fail
 * to move the focus and throw.
 */
#include "platform/data_exchange.h"

#include <QLineEdit>

#include "platform/dialog.h"
#include "platform/dialog_number.h"
#include "platform/win_app.h"
#include "platform/window_data.h"

namespace {

void failWith(CDataExchange* pDX, const std::string& message) {
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

}  // namespace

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
    // failWith ends in a throw, so the dereference below is reached with a parsed number, and
    // value keeps its old content on failure.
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
    // NaN fails both comparisons and so counts as out of range. Typed text such as 1e999 parses as
    // infinity and is stopped here when maximum is finite.
    if (!pDX->m_bSaveAndValidate || (minimum <= value && value <= maximum)) return;
    failWith(pDX, "Please enter a number between " + platform::dialogNumberText(minimum) +
                      " and " + platform::dialogNumberText(maximum) + ".");
}
