#pragma once
// The two pieces of JSON text that the reports of fits and of calibrations
// write: a number, and a string with its quotes and escapes.

#include <cmath>
#include <cstdio>
#include <string>

#include "model/leaf_parameters.h"

namespace foliara {

// JSON has no NaN: null stands for "no value".
inline std::string jsonNumber(double value) { return std::isfinite(value) ? shortestText(value) : "null"; }

inline std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace foliara
