// The parser of the dialogs' number fields on any text: no crash, and a
// normal number it accepts reads back from the text the field then shows.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dialog_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<double> value = platform::parseDialogNumber(text);
    if (!value || !(std::isnormal(*value) || *value == 0)) return 0;
    std::optional<double> again = platform::parseDialogNumber(platform::dialogNumberText(*value));
    // The field shows 15 significant digits.
    if (!again || std::abs(*again - *value) > 1e-14 * std::abs(*value)) std::abort();
    return 0;
}
