#pragma once
// Numbers in a dialog's edit fields, with a decimal point whatever the
// desktop's locale says. No toolkit here.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The notation of a double in an edit field and in the range message:
// "0.045", "40", "1e-07".
std::string dialogNumberText(double value);
// The number an edit field's text reads as, or nothing.
std::optional<double> parseDialogNumber(std::string_view text);

}  // namespace platform
