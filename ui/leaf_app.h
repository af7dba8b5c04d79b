#pragma once
// The application: it runs the main window modally and ends when it closes.

#include "platform/win_app.h"

class CLeafApp : public CWinApp {
public:
    CLeafApp();
    BOOL InitInstance() override;
};
