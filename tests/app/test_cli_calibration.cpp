// The calibration commands of selvane-cli on a simulated bus: what they
// print and what the node holds afterwards.

#include "cli_test.h"

using namespace selvane::test;

namespace {

class CliCalibrationTest : public CliTest {
  protected:
    CliCalibrationTest() {
        write("bus.json", R"({"nodes": [
            {"adr": "0131", "type": "0100", "coeff": "00 00", "raw": "D0 84"},
            {"adr": "0457", "type": "0200"},
            {"adr": "2105", "type": "0A00", "coeff": "01 00 00 00 00 3F 80 00 00",
             "raw": "C0 C6 2D 00 00 00 00 00"},
            {"adr": "0700", "type": "0700"}]})");
    }

    CliRun commands(const std::vector<std::string>& lines) {
        std::vector<std::string> args = {sim(), "-e", "scan"};
        for (const std::string& line : lines) {
            args.push_back("-e");
            args.push_back(line);
        }
        return run(args);
    }

    static bool has(const CliRun& r, const std::string& text) {
        return r.out.find(text) != std::string::npos;
    }
};

TEST_F(CliCalibrationTest, CoeffShowsTheEditorsListAndFields) {
    auto r = commands({"coeff 0457"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_TRUE(has(r, "00: 255\n01: 255\n"));
    EXPECT_TRUE(has(r, "16: 255\npar-id = 255\npx0 = (not init.)\npx1 = (not init.)\n"
                       "tx0 = (not init.)\ntx1 = (not init.)\ncoeff 0457: 17 bytes\n"))
        << r.out;
}

TEST_F(CliCalibrationTest, CalcProposesAndCoeffSetCalibratesTheNode) {
    auto r = commands({"measure 0131", "calc 0131 20", "coeff-set 0131 pt-offset=1322",
                       "read-reg 0131 1040", "read-reg 0131 1041", "measure 0131", "nodes",
                       "coeff-set 0131 pt-offset=1322"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_TRUE(has(r, "pt-offset = 1322\ncalc 0131 20: proposed\n")) << r.out;
    EXPECT_TRUE(has(r, "Write Coeff[2] of Adr. 0131\nOK\ncoeff-set 0131 pt-offset=1322: 2\n"));
    EXPECT_TRUE(has(r, "read-reg 0131 1040: 42\nread-reg 0131 1041: 5\n")); // 1322 is 052A
    EXPECT_TRUE(has(r, "[0131] CaloraEX (old) V1.0 P:-1 20.0001 oC\n")) << r.out;
    EXPECT_TRUE(has(r, "coeff-set 0131 pt-offset=1322: unchanged\n"));
}

// Blanks around a set point and a decimal comma are read; a set point that
// does not begin like a number leaves its calculator out.
TEST_F(CliCalibrationTest, SetPointsAreReadAsTyped) {
    auto r = commands({"measure 0131", "measure 2105", "calc 0131 \" 20 \"", "calc 2105 20,0",
                       "calc 0131 x", "calc 2105 Soll"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_TRUE(has(r, "pt-offset = 1322\ncalc 0131 \" 20 \": proposed\n")) << r.out;
    EXPECT_TRUE(has(r, "offset = -46.99\ncalc 2105 20,0: proposed\n")) << r.out; // it reads -26.99
    EXPECT_TRUE(has(r, "pt-offset = 0\ncalc 0131 x: proposed\n")) << r.out;
    EXPECT_TRUE(has(r, "offset = 0\ncalc 2105 Soll: proposed\n")) << r.out; // as stored
}

// A typed value that is refused is a usage error (status 2); one the bus
// state refuses fails the command (status 1). Neither writes anything.
TEST_F(CliCalibrationTest, RefusalsFailTheCommandAndWriteNothing) {
    struct Case {
        const char* command;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"coeff-set 0131 pt-offset=40000", EXIT_USAGE,
         "Error: Value out of Range:\nOffset -32768..32767 (dec)\n"},
        {"coeff-set 2105 par-id=256", EXIT_USAGE,
         "Error: Value out of Range:\nPar.-ID 0..255 (dec)\n"},
        {"coeff-set 0131 pt-offset=1e3", EXIT_USAGE, "Error: Not a number:\nPtOffset: '1e3'\n"},
        {"coeff-set 2105 offset=0,25 multi=1,5x", EXIT_USAGE,
         "Error: Not a number:\nMulti (X1): '1,5x'\n"},
        {"coeff-set 0457 px1=1e39", EXIT_USAGE,
         "Error: Value out of Range:\nPressure Multi (X1): '1e39' (single precision)\n"},
        {"coeff-set 0700 kind=70000", EXIT_USAGE,
         "Error: Value out of Range:\nTyp: '70000' (0..65535)\n"},
        {"coeff-set 0700 zero=", EXIT_USAGE, "Error: Not a number:\nZeropoint /LO: ''\n"},
        {"calc 2105 20x", EXIT_USAGE, "Error: Not a number:\nSetPoint °C: '20x'\n"},
        {"linearise 0457 p1-ad=200000;400000", EXIT_USAGE,
         "Error: Not a number:\nDruck Punkt1: Messwert-Paar A/D: '200000;400000'\n"},
        {"linearise 0457 p1-ad=200000,400000 p1-water=1 p2-ad=300000,400000 p2-water=1,1",
         EXIT_USAGE, "Error: Druckdifferenz in Bar zu klein!\n"},
        {"calc 0131 20", EXIT_COMMAND_FAILED, "Error: No Values, click measure first!\n"},
        {"coeff-set 0131 px0=1", EXIT_USAGE, ""},
        {"coeff-set 0131 pt-count=1", EXIT_USAGE, ""},
        {"coeff-set 0131 \"pt-offset=1", EXIT_USAGE, ""},
        {"calc 0457 20", EXIT_USAGE, ""},
        {"linearise 0131 t1=20", EXIT_USAGE, ""},
        {"coeff-set 0131", EXIT_USAGE, ""},
        // Results the fields cannot hold come of what was typed.
        {"linearise 0457 p1-ad=200000,400000 p1-water=0.5 p1-air=1 p2-ad=300000,400000 "
         "p2-water=1e308 p2-air=1e308 t1-ad=20000 t1=10 t2-ad=30000 t2=30",
         EXIT_USAGE, "Error: Calculated px1 = inf out of Range:\n"},
    };
    for (const Case& c : cases) {
        auto r = commands({c.command});
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.command << "\n" << r.err;
        EXPECT_EQ(r.out.find("Write Coeff"), std::string::npos) << c.command;
    }
    // A proposal the field cannot hold, from a set point far off the curve.
    auto r = commands({"measure 0131", "calc 0131 1e30"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_EQ(r.err.rfind("Error: Calculated pt-offset = 1.03659e+19 out of Range:\n", 0), 0u)
        << r.err;
    // The list names the keys that can be set, never the one refused.
    r = commands({"coeff-set 0131 px0=1"});
    EXPECT_TRUE(has(r, "unknown key 'px0' for type 0x0100 (keys: pt-offset, pt-set)")) << r.out;
    r = commands({"coeff-set 0131 pt-count=1"});
    EXPECT_TRUE(has(r, "key 'pt-count' is shown only and cannot be set for type 0x0100 (keys: "
                       "pt-offset, pt-set)"))
        << r.out;
}

TEST_F(CliCalibrationTest, CoeffResetErasesTheTypesBytes) {
    auto r = commands({"coeff-reset 0131", "read-reg 0131 1040", "read-reg 0131 1041"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_TRUE(has(r, "coeff-reset 0131: 2\nread-reg 0131 1040: 255\nread-reg 0131 1041: 255\n"))
        << r.out;
}

TEST_F(CliCalibrationTest, LineariseComputesTransfersAndWritesTheLevelCoefficients) {
    auto r = commands({"linearise 0457 p1-ad=200000,400000 p1-water=0.5 p1-air=1 "
                       "p2-ad=300000,400000 p2-water=2 p2-air=1 t1-ad=20000 t1=10 "
                       "t2-ad=30000 t2=30",
                       "read-reg 0457 1040", "read-reg 0457 1045"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_TRUE(has(r, "lin_flags = 3\npar-id = 1\npx0 = 1.5\npx1 = 6\ntx0 = 30\ntx1 = 0.002\n"))
        << r.out;
    EXPECT_TRUE(
        has(r, "read-reg 0457 1040: 1\nread-reg 0457 1045: 64\n")); // PX1 6.0 is 40 C0 00 00
}

} // namespace
