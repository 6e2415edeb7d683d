#include "app/cli/cli_commands.h"

#include <gtest/gtest.h>

using namespace selvane::cli;

TEST(CliCommands, ArgumentsAreHexOrDecimalByKind) {
    std::string error;
    auto c = parse_command("  write-reg  ffff 1040 5a ", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->args, (std::vector<long>{0xFFFF, 0x1040, 0x5A}));
    EXPECT_EQ(c->text, "write-reg ffff 1040 5a");

    c = parse_command("trigger 0 5 -300 1000", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->args, (std::vector<long>{0, 5, -300, 1000}));
}

TEST(CliCommands, TextAndByteListsTakeTheRestOfTheLine) {
    std::string error;
    auto c = parse_command("write-user 0100 -5  Tank  1 ", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->args, (std::vector<long>{0x100, -5}));
    EXPECT_EQ(c->text_arg, "Tank  1");
    EXPECT_EQ(c->text, "write-user 0100 -5 Tank  1");

    c = parse_command("write-user 0100 7", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->text_arg, "");

    c = parse_command("log /tmp/x.csv 60 3", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->text_arg, "/tmp/x.csv");
    EXPECT_EQ(c->args, (std::vector<long>{60, 3}));

    c = parse_command("measure all", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->args, std::vector<long>{-1});

    c = parse_command("write-coeff 200 aa 0 FF", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->args, (std::vector<long>{0x200, 0xAA, 0, 0xFF}));

    std::string too_many = "write-coeff 200";
    for (int i = 0; i < 65; ++i) too_many += " 1";
    EXPECT_FALSE(parse_command(too_many, error));
    EXPECT_EQ(error, "usage: write-coeff ADR BYTE...");
}

TEST(CliCommands, BadCommandsAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty command"},
        {"scna", "unknown command 'scna'"},
        {"search 0", "usage: search LO HI"},
        {"reset now", "usage: reset"},
        {"read-reg 12G4 1082", "read-reg: '12G4' is not a hexadecimal value 0 to FFFF"},
        {"read-reg 0x12 1082", "read-reg: '0x12' is not a hexadecimal value 0 to FFFF"},
        {"read-reg 10000 1082", "read-reg: '10000' is not a hexadecimal value 0 to FFFF"},
        {"write-reg 1 1040 100", "write-reg: '100' is not a hexadecimal byte 0 to FF"},
        {"write-reg 1 1040 -1", "write-reg: '-1' is not a hexadecimal byte 0 to FF"},
        {"read 1 3", "read: '3' is not a read kind (0, 6 or 8)"},
        {"trigger 0 2 0 10", "trigger: '2' is not a trigger kind (1 or 5)"},
        {"trigger 0 1 0 1e3", "trigger: '1e3' is not a duration 0 to 60000 ms"},
        {"trigger 0 1 x 10", "trigger: 'x' is not a decimal number"},
        {"write-coeff 200", "usage: write-coeff ADR BYTE..."},
        {"write-coeff 200 1 100", "write-coeff: '100' is not a hexadecimal byte 0 to FF"},
        {"write-user 200", "usage: write-user ADR POS DESCR"},
        {"write-sys 200 100000000 256",
         "write-sys: '100000000' is not a hexadecimal value 0 to FFFFFFFF"},
        {"measure", "usage: measure ADR|all"},
        {"measure every", "measure: 'every' is not a node address 0 to FFFF or 'all'"},
        {"log x.csv 4 3", "log: '4' is not an interval of 5 to 86400 seconds"},
        {"log x.csv 86401 3", "log: '86401' is not an interval of 5 to 86400 seconds"},
        {"log x.csv 60 -1", "log: '-1' is not a count 0 to 1000000"},
        {"log x.csv 60", "usage: log FILE INTERVAL COUNT"},
    };
    for (auto [line, message] : cases) {
        std::string error;
        EXPECT_FALSE(parse_command(line, error)) << line;
        EXPECT_EQ(error, message) << line;
    }
}
