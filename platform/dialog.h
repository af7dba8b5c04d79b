#pragma once
// A dialog built from a dialog template: run modally with DoModal, or made
// modeless with Create. The data exchange moves values between the dialog's
// members and its controls.

#include <functional>

#include "platform/data_exchange.h"
#include "platform/wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Makes the window, runs it until EndDialog and destroys it. Returns the
    // result given to EndDialog, or -1 when the window could not be made.
    virtual INT_PTR DoModal();
    // Makes, initialises and shows the window without a modal loop.
    BOOL Create();
    BOOL DestroyWindow();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Dialog units of this dialog's template to pixels of its client area.
    void MapDialogRect(LPRECT rect) const;

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL createWindow();

    UINT templateId_;
    CWnd* parent_;
    bool ended_ = false;
    int result_ = IDCANCEL;
};

namespace platform {

// Set, it is asked at the start of every modal run for an action to run
// inside that run's loop, once the loop runs; it may give none.
void setModalHook(std::function<std::function<void(CDialog&)>()> nextAction);

}  // namespace platform
