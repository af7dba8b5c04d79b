#pragma once
// Message boxes with an OK button, or Yes and No. Private to platform/.

#include <functional>
#include <string>

#include "platform/win_types.h"

class QWidget;

namespace platform {

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type;
};
// Set, it answers every box instead of the user (its answer is the box's
// result); empty, real boxes show again.
void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);

// Shows the text and waits for the user; returns IDOK, or IDYES or IDNO
// for MB_YESNO.
int showMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type);

}  // namespace platform
