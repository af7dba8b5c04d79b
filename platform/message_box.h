#pragma once
// Message boxes with an OK button, or Yes and No. Private to platform/.

#include <QWidget>
#include <string>

#include "platform/win_types.h"

namespace platform {

// Shows the text and waits for the user; returns IDOK, or IDYES or IDNO
// for MB_YESNO.
int showMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type);

}  // namespace platform
