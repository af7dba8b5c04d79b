/*
 * Rounds fitted parameters to a precision derived from their panel formats, then clamps them to
 * the table's bounds.
 */
#include "ui/adopted_values.h"

#include <cmath>

namespace ui {

int panelDecimals(const foliara::ParameterInfo& info) {
    auto point = info.panelFormat.find('.');
    if (point == std::string_view::npos) return 0;
    // Reads one digit: "%5.2f" gives '2' - '0' = 2.
    return info.panelFormat[point + 1] - '0';
}

foliara::LeafParameters adoptedValues(const foliara::LeafParameters& fitted) {
    foliara::LeafParameters adopted = fitted;
    for (const foliara::ParameterInfo& info : foliara::kParameterTable) {
        const double scale = std::pow(10.0, panelDecimals(info) + 3);
        // With 2 decimals the scale is 10^5, so 0.0294812 becomes 2948 / 10^5 = 0.02948.
        double value = std::round(fitted.*info.member * scale) / scale;
        // A value on a bound stays on it.
        adopted.*info.member = std::fmin(std::fmax(value, info.minimum), info.maximum);
    }
    return adopted;
}

}  // namespace ui
