#include "text/quoted_input.h"

#include <gtest/gtest.h>

namespace foliara {
namespace {

TEST(QuotedInput, KeepsPrintableTextAndEscapesTheRestWithinFortyBytes) {
    struct Case {
        std::string input;
        std::string quoted;
    } cases[] = {
        {"colour", "\"colour\""},
        {"diam\xc3\xa8tre", "\"diam\xc3\xa8tre\""},                    // UTF-8 letters stay
        {"a\xc2\x9b" "31m", "\"a\\xc2\\x9b31m\""},                    // a C1 control does not
        {std::string("\xff\xfe" "c\0e", 5), "\"\\xff\\xfec\\x00e\""},                 // UTF-16 bytes
        {"\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\""},                      // an overlong form
        {"say \"\\\"", "\"say \\\"\\\\\\\"\""},
        {std::string(39, 'x') + "\xc3\xa8", "\"" + std::string(39, 'x') + "\"..."},  // not split
        {std::string(41, 'x'), "\"" + std::string(40, 'x') + "\"..."},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedInput(c.input), c.quoted) << c.input;
}

}  // namespace
}  // namespace foliara
