#include "ui/parameter_panel.h"

#include "platform/c_format.h"

namespace ui {

std::string panelText(const foliara::ParameterInfo& info, double value) {
    // panelFormat views a string literal, so it ends with a NUL.
    return platform::FormatC(info.panelFormat.data(), value);
}

}  // namespace ui
