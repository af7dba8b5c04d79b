#pragma once
// The application: it runs the main window modally and ends when it closes.
// The Help command (F1) reaches it and shows the user guide in the main
// window's language, whose link to the About box reaches the main window.

#include "platform/win_app.h"

class CLeafApp : public CWinApp {
public:
    CLeafApp();
    BOOL InitInstance() override;
    std::string HelpDocument() const override;
    std::string CommandLineHelp() const override;
    std::string VersionText() const override;
    // "foliara:about" opens the About box.
    BOOL OnHelpLink(const std::string& url) override;

    const platform::MessageMap& GetMessageMap() const override { return messageMap(); }
    static const platform::MessageMap& messageMap();
};
