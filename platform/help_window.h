#pragma once
// The application's help window: one at a time, beside the window it was
// asked for from. Private to platform/.

#include <string>

namespace platform {

// Shows the Markdown document; its first heading is the window's title.
void showHelpWindow(const std::string& markdown);
void closeHelpWindow();

struct HelpWindowState {
    bool open = false;
    std::string title;
    std::string text;  // as shown, without markup
};
HelpWindowState helpWindowState();
// Clicks the link of the help window whose text is given; false when there is none.
bool followHelpLink(const std::string& text);

}  // namespace platform
