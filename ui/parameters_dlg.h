#pragma once
// The Parameters dialog: the nine leaf parameters, each checked against its
// range, the result file and, through the Input File dialog, the five
// coefficient files. It works on copies that the opener sets before the run
// and takes back only when the run ends with IDOK.

#include <string>

#include "data/coefficient_files.h"
#include "model/leaf_parameters.h"
#include "platform/dialog.h"

class CParametersDlg : public CDialog {
public:
    explicit CParametersDlg(CWnd* parent = nullptr);
    ~CParametersDlg() override;

    foliara::LeafParameters parameters;
    foliara::CoefficientPaths coefficientPaths;  // pigment, water, albino, ligcell, protein
    BOOL frenchLanguage = FALSE;  // the dialog only reads it
    std::string resultPath;
    BOOL useBuiltinSpectra = FALSE;

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnFilename();
    void OnInputFiles();
};
