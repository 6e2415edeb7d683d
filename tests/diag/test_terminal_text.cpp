#include "diag/terminal_text.h"

#include <gtest/gtest.h>

using namespace selvane;

TEST(TerminalText, ControlsAndMalformedBytesAreShownEscaped) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Tank 1\tok\n", "Tank 1\tok\n"},
        {"K\xC3\xBChl \xE2\x82\xAC \xF0\x9F\x98\x80", "K\xC3\xBChl \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\0b\x1B[31m\r\x7F", 10), "a\\x00b\\x1B[31m\\x0D\\x7F"},
        // C1 controls, as the unassigned Windows-1252 bytes arrive.
        {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC2\xA0", "\\x81\\x8D\\x8F\\x90\\x9D\xC2\xA0"},
        // Stray, cut-short, overlong and surrogate sequences.
        {"\x9D\xFF", "\\x9D\\xFF"},
        {"x\xE2\x82", "x\\xE2\\x82"},
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\\x41", "\\x41"}, // escaping twice changes nothing
    };
    for (const auto& c : cases) EXPECT_EQ(terminal_text(c.in), c.out) << c.in;
}
