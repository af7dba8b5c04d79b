#pragma once
// The program's object for a progress bar control. It is driven with the
// control's messages (PBM_SETRANGE, PBM_SETSTEP, PBM_SETPOS, PBM_STEPIT)
// sent with SendMessageA once DDX_Control has bound it.

#include <vector>

#include "platform/wnd.h"

class CProgressCtrl : public CWnd {};

namespace platform {

// Every message a progress bar received, when its messages are recorded.
struct ProgressLog {
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int position;  // after the message
    };
    std::vector<Entry> entries;
};

}  // namespace platform
