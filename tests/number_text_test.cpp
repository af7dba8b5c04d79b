#include "text/number_text.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace foliara {
namespace {

// Every word gives the double the C library's strtod gives in the C locale,
// bit for bit, whichever way it is read; and is refused where strtod stops early.
TEST(ParseNumber, TheDoublesOfStrtodInTheCLocale) {
    const char* words[] = {
        "0.1", "40", "-2", ".5", "5.", "1e-3", "1E+3", "0.30000000000000004",
        "2.2250738585072011e-308", "4.9e-324", "1e-400", "1.7976931348623157e308", "1e999",
        "-1e999", "+1.5", "0x1p-3", "inf", "-Infinity", "nan", "-nan", "nan(7)",
        "123456789012345678901234567890", "1,5", "1e", ".", "-", "1.5x", "0x", "1 2",
    };
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    for (const char* word : words) {
        char* end = nullptr;
        double expected = strtod_l(word, &end, cLocale);
        bool whole = *end == '\0';
        double value = -7;
        ASSERT_EQ(parseNumber(word, value), whole) << word;
        if (whole) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
                << word;
        }
    }
}


// What an option's value takes: a finite decimal number with blanks around
// it, where the readers' rule would also take names, hexadecimal and
// overflow, and would not take the blanks.
TEST(ParseFiniteDecimal, TakesAFiniteDecimalNumberWithBlanksAroundIt) {
    struct Case {
        std::string text;
        std::optional<double> value;  // nothing: refused
    } cases[] = {
        {"40", 40},        {"-2", -2},       {"+1.5", 1.5},   {".5", 0.5},       {"5.", 5},
        {"1E+3", 1000},    {" 2.5\t", 2.5},  {"\t+7 ", 7},    {"", std::nullopt}, {" \t", std::nullopt},
        {"+", std::nullopt},      {"inf", std::nullopt},    {"-Infinity", std::nullopt},
        {"nan", std::nullopt},    {"0x1p-3", std::nullopt}, {"1e999", std::nullopt},
        {"1,5", std::nullopt},    {"1.5x", std::nullopt},   {"1 2", std::nullopt},
        {"1\n", std::nullopt},
    };
    for (const Case& c : cases) {
        double value = -7;
        bool read = parseFiniteDecimal(c.text, value);
        ASSERT_EQ(read, c.value.has_value()) << '"' << c.text << '"';
        if (read) {
            EXPECT_EQ(value, *c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace foliara
