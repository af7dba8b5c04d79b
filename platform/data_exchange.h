#pragma once
// The data exchange between a dialog's members and its controls. Loading
// writes the members into the controls; saving reads them back and checks
// them, and the first field that fails stops the exchange: its message is
// shown, the field gets the focus with its whole text selected, and the
// dialog stays open.

#include "platform/win_types.h"

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The edit field that the next check is about.
    void PrepareEditCtrl(int id) { m_idLastControl = id; }
    // Ends the exchange as failed; while saving, the last prepared field
    // takes the focus with its whole text selected.
    [[noreturn]] void Fail();

    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;  // TRUE: controls to members, with checks
    int m_idLastControl = 0;
};

// Binds control to the dialog's control id, once.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// An edit field's text as a double: "%.*g" with 15 significant digits when
// loading; when saving, a number with optional sign, decimals and exponent
// between optional blanks and tabs, else "Please enter a number.".
void DDX_Text(CDataExchange* pDX, int id, double& value);
// A check box's state: ticked is TRUE.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
// While saving: "Please enter a number between %1 and %2." unless
// minimum <= value <= maximum.
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minimum, double maximum);

namespace platform {

// Thrown by CDataExchange::Fail, caught where the exchange began.
struct ExchangeFailure {};

}  // namespace platform
