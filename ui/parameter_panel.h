#pragma once
// The text of the main window's read-only parameter panel; its controls are
// in ui/parameter_controls.h.

#include <string>
#include <string_view>

#include "model/leaf_parameters.h"

namespace ui {

// The value as the panel shows it: the parameter's panel format, with a
// decimal point whatever the desktop's locale (" 40.0", "0.0005").
std::string panelText(const foliara::ParameterInfo& info, double value);

}  // namespace ui
