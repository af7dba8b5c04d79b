#pragma once
// The About box: the program, its versions and its authors, in English
// whatever the interface's language.

#include "platform/dialog.h"

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);
    ~CAboutDlg() override;
};
