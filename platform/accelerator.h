#pragma once
// A window's keyboard accelerators: Ctrl and a letter give a command. A
// command that is an item of the window's system menu comes as that menu's
// command (WM_SYSCOMMAND), any other as WM_COMMAND, as the platform's
// accelerator tables do.

#include "platform/win_types.h"

namespace platform {

struct Accelerator {
    char letter;  // 'A' to 'Z', pressed with Ctrl
    UINT command;
};

}  // namespace platform
