#pragma once
// The desktop's clipboard, for text.

#include <string>

namespace platform {

// Puts the UTF-8 text on the clipboard in place of what it held.
void setClipboardText(const std::string& text);
// The clipboard's text now; "" when it holds none.
std::string clipboardText();

}  // namespace platform
