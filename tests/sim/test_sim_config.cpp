#include "sim/sim_config.h"

#include "sim/sim_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace selvane;
using namespace selvane::sim;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

std::string error_of(const std::string& text) {
    try {
        parse_sim_config(text, "t.json");
    } catch (const SimConfigError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(SimConfigTest, EmptyFileGivesTheDefaults) {
    SimBusConfig c = parse_sim_config("{\"nodes\": [{}]}", "t.json");
    EXPECT_EQ(c.adapters, std::vector<AdapterInfo>{{"Seriell-ZX"}});
    EXPECT_EQ(c.line, LineMode::Ok);
    EXPECT_EQ(c.bit_error_rate, 0.0);
    EXPECT_EQ(c.seed, 1u);
    EXPECT_TRUE(c.fail.empty());
    EXPECT_EQ(c.latency_ms, 16);
    EXPECT_EQ(c.pace, 0.0);
    ASSERT_EQ(c.nodes.size(), 1u);
    const SimNodeConfig& n = c.nodes[0];
    EXPECT_EQ(n.adr, 0xFFFF);
    EXPECT_EQ(n.type, 0xFFFF);
    EXPECT_FALSE(n.pos);
    EXPECT_TRUE(n.descr.empty() && n.coeff.empty() && n.raw.empty() && n.registers.empty());
    EXPECT_FALSE(n.silent_after);

    SimNode node(n);
    for (uint16_t reg : {0x1000, 0x1001, 0x1002, 0x1040, 0x107F, 0x1080, 0x1083, 0x0000})
        EXPECT_EQ(node.reg(reg), 0xFF) << std::hex << reg;
}

TEST(SimConfigTest, EveryFieldIsRead) {
    SimBusConfig c = parse_sim_config(R"({
        "adapters": ["FT232R USB UART", {"description": "Seriell-ZX 2", "serial": "A1",
                     "path": "1-1.4"}], "line": "no-echo",
        "bit_error_rate": 0.25, "seed": 4294967295, "latency_ms": 2, "pace": 0.1,
        "fail": ["FT_SetLatencyTimer", "FT_ListDevices@12"],
        "nodes": [{"adr": "abC", "type": "0100", "pos": -32768, "descr": "Kühlraum 2",
                   "coeff": " f 10\t00 ", "raw": ["D0 84", ""], "silent_after": 0,
                   "registers": {"1082": "7", "ffff": "00"}},
                  {"raw": "01 02 03 04 05 06 07 08", "descr": "üüüüüüüüüüüüüüüü"}]})",
                                      "t.json");
    EXPECT_EQ(c.adapters,
              (std::vector<AdapterInfo>{{"FT232R USB UART"}, {"Seriell-ZX 2", "A1", "1-1.4"}}));
    EXPECT_EQ(c.line, LineMode::NoEcho);
    EXPECT_EQ(c.bit_error_rate, 0.25);
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_EQ(c.latency_ms, 2);
    EXPECT_EQ(c.pace, 0.1);
    ASSERT_EQ(c.fail.size(), 2u);
    EXPECT_EQ(c.fail[0].op, "FT_SetLatencyTimer");
    EXPECT_EQ(c.fail[0].call, 0);
    EXPECT_EQ(c.fail[1].op, "FT_ListDevices");
    EXPECT_EQ(c.fail[1].call, 12);
    ASSERT_EQ(c.nodes.size(), 2u);
    const SimNodeConfig& n = c.nodes[0];
    EXPECT_EQ(n.adr, 0x0ABC);
    EXPECT_EQ(n.type, 0x0100);
    EXPECT_EQ(n.pos, -32768);
    EXPECT_EQ(n.descr, "K\xFChlraum 2"); // Windows-1252
    EXPECT_EQ(n.coeff, (std::vector<uint8_t>{0x0F, 0x10, 0x00}));
    EXPECT_EQ(n.raw, (std::vector<std::vector<uint8_t>>{{0xD0, 0x84}, {}}));
    EXPECT_EQ(n.silent_after, 0);
    EXPECT_EQ(n.registers, (std::map<uint16_t, uint8_t>{{0x1082, 0x07}, {0xFFFF, 0x00}}));
    EXPECT_EQ(c.nodes[1].raw.size(), 1u);
    EXPECT_EQ(c.nodes[1].descr.size(), 16u);
}

struct BadFile {
    const char* text;
    const char* message;
};

void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.text;
}

class SimConfigErrorTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(SimConfigErrorTest, IsRefusedWithFileFieldAndFault) {
    EXPECT_THAT(error_of(GetParam().text), StartsWith(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimConfigErrorTest,
    ::testing::Values(
        BadFile{"{\"line\": ok}", "t.json: parse error at line 1, column 10: syntax error"},
        BadFile{"", "t.json: parse error at line 1, column 1"},
        BadFile{R"({"pace": 1e400})", "t.json: number overflow parsing '1e400'"},
        BadFile{"[]", "t.json: expected an object, found an array"},
        BadFile{R"({"nodez": []})", "t.json: unknown key \"nodez\" (known keys: adapters, line,"},
        BadFile{R"({"adapters": "Seriell-ZX"})",
                "t.json: adapters: expected an array, found a string"},
        BadFile{R"({"adapters": ["Seriell-ZX", null]})",
                "t.json: adapters[1]: expected a string, found null"},
        BadFile{R"({"adapters": [{"description": "A", "serial_number": "1"}]})",
                "t.json: adapters[0]: unknown key \"serial_number\""},
        BadFile{R"({"fail": ["FT_SetEventNotification"]})",
                "t.json: fail[0]: FT_SetEventNotification is no longer a fault point"},
        BadFile{R"({"line": "broken"})",
                "t.json: line: \"broken\" is not a line mode (ok, no-echo, low)"},
        BadFile{R"({"bit_error_rate": 1.5})",
                "t.json: bit_error_rate: 1.5 is out of range (0.0 to 1.0)"},
        BadFile{R"({"seed": -1})", "t.json: seed: -1 is out of range (0 to 4294967295)"},
        BadFile{R"({"seed": 4294967296})", "t.json: seed: 4294967296 is out of range"},
        BadFile{R"({"seed": 1.5})", "t.json: seed: expected an integer, found a number"},
        BadFile{R"({"latency_ms": 256})", "t.json: latency_ms: 256 is out of range (0 to 255)"},
        BadFile{R"({"pace": -0.5})", "t.json: pace: -0.5 is out of range"},
        BadFile{R"({"fail": ["FT_Frobnicate"]})",
                "t.json: fail[0]: \"FT_Frobnicate\" is not a driver operation"},
        BadFile{R"({"fail": ["FT_Write", "FT_Write@0"]})",
                "t.json: fail[1]: \"FT_Write@0\": the call number"},
        BadFile{R"({"fail": ["FT_Write@x"]})", "t.json: fail[0]: \"FT_Write@x\": the call number"},
        BadFile{R"({"nodes": {}})", "t.json: nodes: expected an array, found an object"},
        BadFile{R"({"nodes": [{}, {}, {"adr": "12G4"}]})",
                "t.json: nodes[2].adr: \"12G4\" is not a 16-bit hexadecimal value"},
        BadFile{R"({"nodes": [{"adr": "12345"}]})",
                "t.json: nodes[0].adr: \"12345\" is not a 16-bit"},
        BadFile{R"({"nodes": [{"adr": ""}]})", "t.json: nodes[0].adr: \"\" is not a 16-bit"},
        BadFile{R"({"nodes": [{"type": 256}]})",
                "t.json: nodes[0].type: expected a string, found a number"},
        BadFile{R"({"nodes": [{"adr": "1", "adress": "2"}]})",
                "t.json: nodes[0]: unknown key \"adress\""},
        BadFile{R"({"nodes": [{"pos": 32768}]})",
                "t.json: nodes[0].pos: 32768 is out of range (-32768 to 32767)"},
        BadFile{R"({"nodes": [{"descr": "Seventeen chars!!"}]})",
                "t.json: nodes[0].descr: \"Seventeen chars!!\" has 17 characters, at most 16 fit"},
        BadFile{R"({"nodes": [{"descr": "Tank\n1"}]})",
                "t.json: nodes[0].descr: \"Tank\\n1\" holds a control character"},
        BadFile{R"({"nodes": [{"coeff": "FF FF 1G"}]})",
                "t.json: nodes[0].coeff: \"FF FF 1G\" is not a list of blank-separated hexadecimal "
                "bytes"},
        BadFile{R"({"nodes": [{"coeff": "100"}]})",
                "t.json: nodes[0].coeff: \"100\" is not a list"},
        BadFile{R"({"nodes": [{"coeff": "0,1"}]})",
                "t.json: nodes[0].coeff: \"0,1\" is not a list"},
        BadFile{R"({"nodes": [{"raw": ["D0 84", 5]}]})",
                "t.json: nodes[0].raw[1]: expected a string, found a number"},
        BadFile{R"({"nodes": [{"raw": "1 2 3 4 5 6 7 8 9"}]})",
                "t.json: nodes[0].raw: holds 9 bytes, at most 8 fit"},
        BadFile{R"({"nodes": [{"silent_after": -1}]})",
                "t.json: nodes[0].silent_after: -1 is out of range"},
        BadFile{R"({"nodes": [{"registers": []}]})",
                "t.json: nodes[0].registers: expected an object, found an array"},
        BadFile{R"({"nodes": [{"registers": {"1G82": "07"}}]})",
                "t.json: nodes[0].registers: \"1G82\" is not a 16-bit hexadecimal register number"},
        BadFile{R"({"nodes": [{"registers": {"1082": ""}}]})",
                "t.json: nodes[0].registers.1082: \"\" is not one hexadecimal byte"},
        BadFile{R"({"nodes": [{"registers": {"1082": "07 00"}}]})",
                "t.json: nodes[0].registers.1082: holds 2 bytes, at most 1 fit"}));

// The JSON library refuses an integer beyond the double range while parsing.
TEST(SimConfigTest, IntegerOfHundredsOfDigitsIsRefused) {
    EXPECT_THAT(error_of(R"({"nodes": [{"pos": 1)" + std::string(400, '0') + "}]}"),
                StartsWith("t.json: number overflow parsing"));
}

TEST(SimConfigTest, LimitsOfCountsAndLengths) {
    std::string bytes64;
    for (int i = 0; i < 64; ++i) bytes64 += "00 ";
    EXPECT_EQ(error_of(R"({"nodes": [{"coeff": ")" + bytes64 + R"("}]})"), "(accepted)");
    EXPECT_EQ(error_of(R"({"nodes": [{"coeff": ")" + bytes64 + R"(00"}]})"),
              "t.json: nodes[0].coeff: holds 65 bytes, at most 64 fit");

    std::string nodes = "{}";
    for (int i = 1; i < 64; ++i) nodes += ", {}";
    EXPECT_EQ(error_of(R"({"nodes": [)" + nodes + "]}"), "(accepted)");
    EXPECT_EQ(error_of(R"({"nodes": [)" + nodes + ", {}]}"),
              "t.json: nodes: holds 65 entries, at most 64 are allowed");

    std::string descr63(63, 'x');
    EXPECT_EQ(error_of(R"({"adapters": [")" + descr63 + R"("]})"), "(accepted)");
    EXPECT_EQ(error_of(R"({"adapters": [")" + descr63 + R"(x"]})"),
              "t.json: adapters[0]: a description has at most 63 characters");
}

TEST(SimConfigTest, FilesAreReadWholeOrRefused) {
    std::string missing = ::testing::TempDir() + "/no-such-bus.json";
    try {
        load_sim_config(missing);
        FAIL() << "accepted a missing file";
    } catch (const SimConfigError& e) {
        EXPECT_EQ(std::string(e.what()),
                  missing + ": cannot read the file (No such file or directory)");
    }
    std::string path = ::testing::TempDir() + "/sim-config-test.json";
    std::ofstream(path) << R"({"nodes": [{"adr": "0001", "type": "0300"}, {"pos": "1"}]})";
    try {
        load_sim_config(path);
        FAIL() << "accepted a bad file";
    } catch (const SimConfigError& e) {
        EXPECT_EQ(std::string(e.what()),
                  path + ": nodes[1].pos: expected an integer, found a string");
    }
    std::ofstream(path) << R"({"nodes": [{"adr": "0001", "type": "0300"}]})";
    EXPECT_EQ(load_sim_config(path).nodes.at(0).type, 0x0300);
}

} // namespace
