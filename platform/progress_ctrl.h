#pragma once
// The program's object for a progress bar control. It is driven with the
// control's messages (PBM_SETRANGE, PBM_SETSTEP, PBM_SETPOS, PBM_STEPIT)
// sent with SendMessageA once DDX_Control has bound it.

#include "platform/wnd.h"

class CProgressCtrl : public CWnd {};
