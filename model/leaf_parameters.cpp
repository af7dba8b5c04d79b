/*
 * Answers name and range questions from kParameterTable and turns doubles into text. Numbers pass
 * through std::to_chars and std::from_chars, which ignore the locale, so the decimal point stays a
 * point in every message.
 */
#include "model/leaf_parameters.h"

#include <algorithm>
#include <charconv>

namespace foliara {

std::string fieldList() { return fieldListOf(kParameterTable); }

bool sameLettersInAnyCase(std::string_view a, std::string_view b) {
    auto folded = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many characters of b as a has. Only
    // A to Z are folded; other bytes must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return folded(x) == folded(y); });
}

const ParameterInfo* findParameter(std::string_view field) { return findRow(kParameterTable, field); }

std::string shortestText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string generalText(double value) {
    char buffer[64];
    // Fifteen significant digits as a person writes them ("0.0004", "1e-07"),
    // seventeen where fifteen would not read back to the same double.
    for (int precision : {15, 17}) {
        // For 0.1 + 0.2, fifteen digits give "0.3", which reads back as a different double, so the
        // second pass writes "0.30000000000000004".
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::general, precision);
        std::string text(buffer, end);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // NaN never equals itself, so value != value accepts its first text.
        if (back == value || precision == 17 || value != value) return text;
    }
    return {};
}

std::string rangeText(std::string_view field, double value, double minimum, double maximum) {
    return std::string(field) + " = " + generalText(value) + " is outside its range " +
           generalText(minimum) + " to " + generalText(maximum);
}

std::optional<std::string> firstRangeViolation(const LeafParameters& parameters) {
    for (const ParameterInfo& info : kParameterTable) {
        double value = parameters.*info.member;
        if (!inRange(info, value)) return rangeMessage(info, value);
    }
    return std::nullopt;
}

}  // namespace foliara
