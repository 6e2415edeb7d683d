#include "diag/cp1252.h"

#include <gtest/gtest.h>

using namespace selvane;

TEST(Cp1252, ConvertsBothWays) {
    struct Case {
        std::string cp1252, utf8;
    } cases[] = {
        {"Tank 1", "Tank 1"},
        {"K\xFChlraum \xB0"
         "C",
         "K\xC3\xBChlraum \xC2\xB0"
         "C"},                                  // ü, °
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"}, // €, Ÿ
        {"\x81", "\xC2\x81"},                   // unassigned byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, UnmappableAndMalformedInput) {
    EXPECT_EQ(utf8_to_cp1252("\xE2\x98\x83"), "?"); // snowman has no Windows-1252 form
    EXPECT_EQ(utf8_to_cp1252("a\xFF"
                             "b"),
              "a\xFF"
              "b");
    EXPECT_EQ(utf8_to_cp1252("\xC3"), "\xC3"); // cut sequence
}
