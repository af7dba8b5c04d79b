#pragma once
// A coefficient file: white-space separated decimal numbers, number k for
// 400 + 5*k nm, no header and no comment; at most 500 numbers.
//
// Reading is bounded whatever the input (a device, a file without white
// space): a number longer than kMaxNumberLength characters, or more than
// kMaxCoefficientFileBytes in all, refuses the file at the first overrun.

#include <array>
#include <cstddef>
#include <istream>
#include <string>

namespace foliara {

// The file format's capacity: numbers past the grid's 421 samples are
// accepted and read, and no computation uses them.
inline constexpr int kCoefficientFileCapacity = 500;
using CoefficientSlots = std::array<double, kCoefficientFileCapacity>;

// No number needs more characters: 17 significant digits, a sign, a point
// and an exponent, with room for leading zeros.
inline constexpr std::size_t kMaxNumberLength = 256;
// 500 numbers of that length with generous white space between them.
inline constexpr std::size_t kMaxCoefficientFileBytes = std::size_t{1} << 20;

struct CoefficientRead {
    bool ok = true;
    int count = 0;       // numbers stored from slot 0 on
    std::string reason;  // why the file was refused, when !ok
};

// Reads the numbers of one open file into spectrum from slot 0 on. A word that
// is not a number or is too long, a 501st number, or too many bytes refuse
// the file (the reason quotes the word escaped and cut); nothing is ever
// stored beyond slot 499. The slots after the last number keep their values.
CoefficientRead readCoefficientFile(std::istream& stream, CoefficientSlots& spectrum);

}  // namespace foliara
