#pragma once
// The Input File dialog: one button per coefficient file, the file's name
// beneath it. Choosing any file makes later runs read all five files. It
// works on copies, as the Parameters dialog does.

#include "data/coefficient_files.h"
#include "platform/dialog.h"

class CInputFileDlg : public CDialog {
public:
    explicit CInputFileDlg(CWnd* parent = nullptr);
    ~CInputFileDlg() override;

    // Writes each file's name beneath its button, unchanged.
    virtual void RefreshLabels();

    foliara::CoefficientPaths coefficientPaths;  // pigment, water, albino, ligcell, protein
    BOOL useBuiltinSpectra = FALSE;

protected:
    BOOL OnInitDialog() override;
    // A click on a file's button opens its file dialog.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The file dialog of the row whose button is button; false for no row's.
    bool chooseFile(int button);
};
