#pragma once
// A coefficient file: white-space separated decimal numbers, number k for
// 400 + 5*k nm, no header and no comment; at most 500 numbers.

#include <array>
#include <istream>
#include <string>

namespace foliara {

// The file format's capacity: numbers past the grid's 421 samples are
// accepted and read, and no computation uses them.
inline constexpr int kCoefficientFileCapacity = 500;
using CoefficientSlots = std::array<double, kCoefficientFileCapacity>;

struct CoefficientRead {
    bool ok = true;
    int count = 0;       // numbers stored from slot 0 on
    std::string reason;  // why the file was refused, when !ok
};

// Reads the numbers of one open file into spectrum from slot 0 on. A word that
// is not a number, or a 501st number, refuses the file; nothing is ever
// stored beyond slot 499. The slots after the last number keep their values.
CoefficientRead readCoefficientFile(std::istream& stream, CoefficientSlots& spectrum);

// Parses one number as "%lf" would read a whole word: optional sign, digits
// with an optional point, optional exponent, or inf/nan. False for anything else.
bool parseNumber(std::string_view word, double& value);

}  // namespace foliara
