#include "app/adapter_setting.h"
#include "app/cli/cli_app.h"
#include "app/cli/cli_interrupt.h"
#include "bus/bus_bits.h"
#include "cli_process.h"
#include "cli_test.h"
#include "diag/scoped_handler.h"
#include "diag/sound.h"
#include "engine/engine.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace selvane::cli;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

TEST_F(CliTest, RunsEveryBusCommandInOrder) {
    auto r = run({sim(), "-e", "list", "-e", "reset", "-e", "search 0 FFFF", "-e",
                  "search 2000 FFFF", "-e", "read-reg 42 1082", "-e", "write-reg 1234 1002 5a",
                  "-e", "read-reg 1234 1002", "-e", "trigger 0 1 0 100", "-e", "read 1234 0"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r.out, "list: 'Seriell-ZX' 1 [Seriell-ZX]; 'FT232R USB UART' 0 []\n"
                     "reset: 255\n"
                     "search 0 FFFF: 0\n"
                     "search 2000 FFFF: 1\n"
                     "read-reg 42 1082: 7\n"
                     "write-reg 1234 1002 5a: 0\n"
                     "read-reg 1234 1002: 90\n"
                     "trigger 0 1 0 100: 0\n"
                     "read 1234 0: 0 D0 84\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, CommandFileSkipsCommentsAndBlankLines) {
    auto file = write("cmds.txt", "# idle first\nreset\n\n  read 1234 6\n");
    auto r = run({sim(), "-f", file});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r.out, "reset: 255\nread 1234 6: 0 D0 84 FF FF FF FF FF FF\n");
}

TEST_F(CliTest, FailedCommandStopsTheRun) {
    auto r = run({sim(), "-e", "read-reg 5555 1082", "-e", "reset"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_EQ(r.out, "read-reg 5555 1082: -1\n");
    EXPECT_NE(r.err.find("'read-reg 5555 1082' failed"), std::string::npos);
}

TEST_F(CliTest, UsageErrorsComeBeforeTheBusIsTouched) {
    const std::vector<std::vector<std::string>> cases = {
        {sim()},
        {sim(), "-e", "reset", "-e", "read 1234 3"},
        {sim(), "-e", "bogus"},
        {"--adapter", "serial", "-e", "reset"},
        {sim(), "--pace", "-1", "-e", "reset"},
        {sim(), "--pace", "100.5", "-e", "reset"},
        {sim(), "--pace", "1e15", "-e", "reset"},
        {sim(), "--pace", "nan", "-e", "reset"},
        {sim(), "--pace", "inf", "-e", "reset"},
        {sim(), "--colour", "-e", "reset"},
        {sim(), "-f", (dir / "missing.txt").string()},
    };
    for (const auto& args : cases) {
        auto r = run(args);
        EXPECT_EQ(r.status, EXIT_USAGE) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Commands:"), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, LinkThatCannotOpenEndsWith255) {
    auto none = write("none.json", R"({"adapters": []})");
    auto r = run({"--adapter=sim:" + none, "-e", "reset"});
    EXPECT_EQ(r.status, EXIT_NO_LINK);
    EXPECT_EQ(r.err, "Error: No Interface 'Seriell-ZX' found!\n");

    auto broken = write("broken.json", R"({"nodes": [{"adr": "12G4"}]})");
    r = run({"--adapter=sim:" + broken, "-e", "reset"});
    EXPECT_EQ(r.status, EXIT_NO_LINK);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("12G4"), std::string::npos) << r.err;

    r = run({"--adapter=usb", "-e", "list", "-e", "reset"});
    EXPECT_EQ(r.status, EXIT_NO_LINK);
    EXPECT_NE(r.err.find("Error: No Interface 'Seriell-ZX' found!\n"), std::string::npos);
}

TEST_F(CliTest, ListNamesEachAdapterWithSerialAndPort) {
    auto plant = write("plant.json", R"({"adapters": [
        {"description": "Seriell-ZX", "serial": "A1", "path": "1-1.4"},
        "Seriell-ZX 2",
        {"description": "USB <-> Serial Cable", "serial": "C3", "path": "1-2"}]})");
    auto r = run({"--adapter=sim:" + plant, "-e", "list"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r.out, "list: 'Seriell-ZX' 2 [Seriell-ZX serial=A1 path=1-1.4, Seriell-ZX 2]; "
                     "'FT232R USB UART' 0 []; other 1 [USB <-> Serial Cable serial=C3 path=1-2]\n");
    r = run({"--adapter=sim:" + plant, "--format", "json", "-e", "list"});
    auto line = nlohmann::json::parse(r.out);
    EXPECT_EQ(line["devices"], nlohmann::json::parse(R"([
                  {"description": "Seriell-ZX", "serial": "A1", "path": "1-1.4"},
                  {"description": "Seriell-ZX 2", "serial": "", "path": ""},
                  {"description": "USB <-> Serial Cable", "serial": "C3", "path": "1-2"}])"));

    // Strict, the two bus adapters are refused, and the run ends before any command.
    setenv(selvane::ADAPTER_STRICT_ENV, "1", 1);
    r = run({"--adapter=sim:" + plant, "-e", "list"});
    unsetenv(selvane::ADAPTER_STRICT_ENV);
    EXPECT_EQ(r.status, EXIT_NO_LINK);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: 2 Interfaces of type 'Seriell-ZX' found, none opened: name one "
                     "with usb:serial=SERIAL or usb:path=PATH!\nAdapters found:\n'Seriell-ZX' "
                     "serial=A1 path=1-1.4\n'Seriell-ZX 2'\n'USB <-> Serial Cable' serial=C3 "
                     "path=1-2\n");
}

TEST_F(CliTest, WarningsOfTheLinkGoToStderrAndTheRunGoesOn) {
    auto compat = write("compat.json", R"({"adapters": ["FT232R USB UART"]})");
    auto r = run({"--adapter=sim:" + compat, "-e", "reset"});
    EXPECT_EQ(r.status, EXIT_OK);
    EXPECT_EQ(r.err, "Warning: No Interface 'Seriell-ZX' found, but compatible 'FT232R USB "
                     "UART'!\nTrying to connect...\n");
}

TEST_F(CliTest, TraceShowsEveryExchangeWithItsTime) {
    auto r = run({sim(), "--trace", "-e", "search 1234 1234"});
    EXPECT_EQ(r.status, EXIT_OK);
    std::istringstream lines(r.err);
    std::vector<std::string> trace;
    for (std::string l; std::getline(lines, l);) trace.push_back(l);
    ASSERT_EQ(trace.size(), 9u * 8 + 1);
    EXPECT_EQ(trace[0], "tx F0 rx F0 t=1.042 ms");
    EXPECT_EQ(trace.back(), "tx FE rx F0 t=76.042 ms"); // the node pulls the read slot
}

TEST_F(CliTest, BurstPrintsWhatBitByBitPrints) {
    std::vector<std::string> work = {"-e", "scan",  "-e", "measure all",
                                     "-e", "nodes", "-e", "if-test"};
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), work.begin(), work.end());
        return run(first);
    };
    auto bitwise = with({sim()});
    auto batched = with({sim(), "--burst"});
    EXPECT_EQ(bitwise.status, EXIT_OK) << bitwise.err;
    EXPECT_EQ(batched.out, bitwise.out);
    EXPECT_EQ(batched.status, bitwise.status);
    // The idle sequence's 80 characters went out in one write.
    auto trace = run({sim(), "--burst", "--trace", "-e", "reset"});
    EXPECT_EQ(trace.err.substr(0, trace.err.find('\n')), "tx FE rx FE t=83.333 ms");
}

TEST_F(CliTest, ScanCompleteAndNodesShowTheNodeList) {
    auto r = run({sim(), "-e", "scan", "-e", "complete", "-e", "nodes"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("Scan Tarn-Bus...\n-> Found Adr. 0042\n-> Found Adr. 1234\n"
                         "Found 2 Sensors\nscan: 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("complete: 2\n[0042] (Type: 65287 ??\?) P:-1\n"
                         "[1234] CaloraEX (old) V1.0 P:-1\nnodes: 2\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CliTest, NodeCommandsNeedTheNodeInTheTable) {
    auto r = run({sim(), "-e", "read-type 1234", "-e", "scan"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_EQ(r.out, "read-type 1234: no node 1234 in the table (scan first)\n");
}

TEST_F(CliTest, WriteUserKeepsBlanksAndChecksTheRange) {
    auto r = run({sim(), "-e", "scan", "-e", "write-user 1234 -7 K\xC3\xBChl  raum", "-e",
                  "read-user 1234"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("User.Description = 'K\xC3\xBChl  raum'\nread-user 1234: 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("User.Position = -7 (.dec)"), std::string::npos);

    // Refused as typed: a usage error, and nothing written.
    const std::pair<std::string, std::string> refused[] = {
        {"write-user 1234 40000 x", "Error: Value out of Range:\nPosition: -32768..32767"},
        {"write-user 1234 1 K\xC3\xBChl \xCE\xA9\xE2\x9C\x93 2",
         "Error: Not a Windows-1252 character:\nDescription: '\xCE\xA9\xE2\x9C\x93'"},
        {"write-user 1234 1 seventeen letters",
         "Error: Value out of Range:\nDescription: 'seventeen letters' (16 characters)"},
    };
    for (const auto& [command, report] : refused) {
        r = run({sim(), "-e", "scan", "-e", command, "-e", "nodes"});
        EXPECT_EQ(r.status, EXIT_USAGE) << command;
        EXPECT_NE(r.out.find(command + ": refused\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Write User"), std::string::npos) << r.out;
    }
}

// A node's undefined Windows-1252 bytes and a command file's control
// characters reach the terminal escaped; the report keeps the node's bytes.
TEST_F(CliTest, ControlCharactersReachTheTerminalEscaped) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84",
                                      "descr": "A\u009dB\u007f"}]})");
    const std::string file = (dir / "r.txt").string();
    auto r = run(
        {sim(), "-e", "scan", "-e", "read-user 1234", "-e", "measure all", "-e", "report " + file});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("User.Description = 'A\\x9DB\\x7F'\n"), std::string::npos) << r.out;
    EXPECT_NE(selvane::test::file_content(file).find("Descr: <A\x9D"
                                                     "B\x7F>"),
              std::string::npos);

    const std::string commands = write("c.txt", std::string("\x1B]0;x\x07\0 1\n", 10));
    r = run({sim(), "-f", commands});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_NE(r.err.find("\\x1B]0;x\\x07\\x00"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
}

TEST_F(CliTest, WriteSysMovesTheNodeAndResortsTheTable) {
    auto r = run({sim(), "-e", "scan", "-e", "write-sys 1234 0010 1024", "-e", "nodes", "-e",
                  "read-type 0010"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    // The node is measured at its new address, with the new type's telegram.
    EXPECT_NE(r.out.find("Write Sys.Type = 1024 (dec.) of Adr. 0010 \nOK\n"
                         "Measure 1 Sensors (200 msec)\n"),
              std::string::npos);
    EXPECT_NE(
        r.out.find("[0010] HYDRIX_NODE SHT 44.3134,Error oC,rH\n[0042] (Type: ??\?)\nnodes: 2\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Found Type 1024 (.dec)\nread-type 0010: 2\n"), std::string::npos);

    r = run({sim(), "-e", "scan", "-e", "write-sys 1234 42 256"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.err.find("Error: New Adr. 0042, already in use!"), std::string::npos) << r.err;
    r = run({sim(), "-e", "scan", "-e", "write-sys 1234 0010 70000"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_NE(r.err.find("Error: Value out of Range:\ntype: 0..65535 (dec)"), std::string::npos);
    EXPECT_EQ(r.out.find("Write Sys"), std::string::npos) << r.out;
}

TEST_F(CliTest, AssignNumbersAFreshNodeFromTheSnoFile) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}, {}]})");
    auto sno = write("sno.txt", "00FE;07.12.2026 21:30:05;256  'CaloraEX (old) V1.0'\r\n");
    auto r = run({sim(), "-e", "scan", "-e", "assign FFFF " + sno + " 1024", "-e", "nodes"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("Write Sys.Type = 1024 (dec.) of Adr. 00FF \nOK\n"
                         "Measure 1 Sensors (200 msec)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("assign FFFF " + sno + " 1024: 00FF\n[00FF] HYDRIX_NODE SHT"),
              std::string::npos)
        << r.out;
    std::ifstream in(sno, std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_TRUE(std::regex_match(
        second, std::regex(R"(00FF;\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d;1024  'HYDRIX_NODE SHT'\r)")))
        << second;
    EXPECT_TRUE(in.peek() == EOF);

    // The next fresh node gets the next address; an uncatalogued type is
    // logged as the bare number.
    auto r2 = run({sim(), "-e", "scan", "-e", "assign FFFF " + sno + " 77"});
    EXPECT_EQ(r2.status, EXIT_OK) << r2.err;
    std::ifstream again(sno, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(again)), {});
    const std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    EXPECT_TRUE(last.starts_with("0100;")) << last;
    EXPECT_TRUE(last.ends_with(";77\r\n")) << last;
}

// Refusals change neither the node nor the file.
TEST_F(CliTest, AssignRefusesWithTheDialogsMessages) {
    write("bus.json", R"({"nodes": [{"adr": "0100", "type": "0100"},
                                    {"adr": "FF05", "type": "0100"}, {}]})");
    struct Case {
        const char* sno; // nullptr: no file
        const char* type;
        const char* report;
        int status = EXIT_COMMAND_FAILED;
    };
    const Case cases[] = {
        {nullptr, "256", "Error: File invalid!"},
        {"FFFF;x\r\n", "256", "Error: No SNO found"},
        {"", "256", "Error: No SNO found"},
        {"FFFE;x\r\n", "256", "Error: Adr. FFFF (hex) reserved for non-initialised Devices "},
        {"00FF;x\r\n", "256", "Error: New Adr. 0100, already in use!"},
        {"0104;x\r\n", "256", "Error: Adr. FF05, required as temporary Adr. in use!"},
        // The type is typed: refused as a usage error.
        {"0010;x\r\n", "65536", "Error: Value out of Range:\ntype: 0..65535 (dec)", EXIT_USAGE},
        // Only a file is a serial-number file: a folder or a device (which
        // would be read for ever) is refused as a file that cannot be opened.
        {"(folder)", "256", "Error: File invalid!"},
        {"(device)", "256", "Error: File invalid!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string special = c.sno ? c.sno : "";
        const std::string sno = special == "(folder)"   ? dir.string()
                                : special == "(device)" ? "/dev/full"
                                : c.sno                 ? write("sno.txt", c.sno)
                                                        : (dir / "missing.txt").string();
        auto r = run({sim(), "-e", "scan", "-e", "assign FFFF " + sno + " " + c.type});
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Write Sys"), std::string::npos) << r.out;
        if (c.sno && special[0] != '(') {
            std::ifstream in(sno, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.sno);
        }
    }
}

// A sweep of driver faults over the assignment: the number is logged
// exactly when the node confirmed its new address and type, whatever failed
// after that.
TEST_F(CliTest, AssignLogsTheNumberOnlyWhenTheNodeTookIt) {
    const std::string old = "00FE;x\r\n";
    int took_count = 0;
    for (int fault = 5000; fault <= 6000; fault += 40) {
        SCOPED_TRACE(fault);
        write("bus.json", R"({"fail": ["FT_Write@)" + std::to_string(fault) + R"("], "nodes": [
            {"adr": "0131", "type": "0100", "pos": 1, "descr": "Hall", "coeff": "00 00",
             "raw": "9F 8A"}, {"adr": "FFFF", "type": "FFFF"}]})");
        const std::string sno = write("sno.txt", old);
        auto r = run({sim(), "-e", "scan", "-e", "assign FFFF " + sno + " 256"});
        const bool took =
            r.out.find("Write Sys.Type = 256 (dec.) of Adr. 00FF \nOK\n") != std::string::npos;
        took_count += took;
        const std::string text = selvane::test::file_content(sno);
        if (took) {
            EXPECT_TRUE(std::regex_match(
                text, std::regex("00FE;x\r\n00FF;[0-9. :]{19};256  'CaloraEX \\(old\\) V1.0'\r\n")))
                << text;
        } else {
            EXPECT_EQ(text, old);
        }
        EXPECT_TRUE(took || r.status != EXIT_OK);
    }
    EXPECT_GT(took_count, 0);
    EXPECT_LT(took_count, 26);
}

// Runs at once on one file never hand out one number twice: each holds the
// file locked from reading its last line until its own line is logged.
TEST_F(CliTest, AssignsAtOnceOnOneFileGetNumbersOfTheirOwn) {
    const std::string sno = write("sno.txt", "00FE;x\r\n");
    constexpr int RUNS = 10;
    std::vector<pid_t> pids;
    for (int i = 0; i < RUNS; ++i) {
        const std::string bus = write("bus" + std::to_string(i) + ".json", R"({"nodes": [{}]})");
        pids.push_back(spawn_program({SELVANE_CLI_PATH, "--adapter=sim:" + bus, "-e", "scan", "-e",
                                      "assign FFFF " + sno + " 256"},
                                     "/dev/null"));
        ASSERT_GT(pids.back(), 0);
    }
    for (pid_t pid : pids) EXPECT_EQ(wait_exit(pid), EXIT_OK);
    std::istringstream in(selvane::test::file_content(sno));
    std::set<std::string> numbers;
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) numbers.insert(line.substr(0, 4));
    EXPECT_EQ(lines, RUNS + 1);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(RUNS + 1));
    EXPECT_EQ(*numbers.rbegin(), "0108");
}

// read-coeff reads the node's type first when it is unknown, as the other
// node commands do: the coefficients read are as many as the type keeps, and
// the editor and the conversion can use them.
TEST_F(CliTest, ReadCoeffReadsTheTypeFirst) {
    write("bus.json", R"({"nodes": [{"adr": "0B04", "type": "0200"}]})");
    auto r = run({sim(), "--format", "json", "-e", "scan", "-e", "read-coeff 0B04"});
    ASSERT_EQ(r.status, EXIT_OK) << r.err;
    const std::string second = r.out.substr(r.out.find('\n') + 1);
    const std::string coeff = nlohmann::json::parse(second)["coeff"];
    ASSERT_EQ(coeff.size(), 17u * 3 - 1) << coeff; // 17 bytes "FF FF ..."
    r = run({sim(), "-e", "scan", "-e", "read-coeff 0B04", "-e", "coeff-set 0B04 px0=1", "-e",
             "measure 0B04"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
}

// The logger appends only to its own files: any other is refused before a
// measurement, named, and left byte for byte.
TEST_F(CliTest, LogLeavesAFileItDidNotWriteByteForByte) {
    const std::string precious = "precious;data;without;newline";
    const std::string csv = write("data.csv", precious);
    auto r = run({sim(), "-e", "scan", "-e", "log " + csv + " 5 2"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.err.find("Error: File '" + csv +
                         "' does not start with a Selvane log header: it is left as it is\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Measure"), std::string::npos) << r.out;
    EXPECT_EQ(selvane::test::file_content(csv), precious);
}

TEST_F(CliTest, WriteCoeffReadsFirstAndWritesOverTheFirstBytes) {
    write("bus.json", R"({"nodes": [{"adr": "0200", "type": "0101", "coeff": "01 02 03 04"}]})");
    auto r = run({sim(), "-e", "scan", "-e", "write-coeff 200 AA BB", "-e", "read-reg 200 1040",
                  "-e", "read-reg 200 1042"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("Read Coeff[4] of Adr. 0200\nOK\nWrite Coeff[4] of Adr. 0200\nOK\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("read-reg 200 1040: 170\nread-reg 200 1042: 3\n"), std::string::npos);

    r = run({sim(), "-e", "scan", "-e", "write-coeff 200 1 2 3 4 5"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("type 257 keeps 4 coefficient bytes, 5 given"), std::string::npos);
}

TEST_F(CliTest, MeasureShowsTheValuesInTheNodeList) {
    auto r = run({sim(), "-e", "scan", "-e", "measure all", "-e", "nodes", "-e", "measure 1234"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("Measure 2 Sensors (800 msec)\nNo.1: Raw:34000 -> 9.6314 oC\nOK\n"
                         "measure all: 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[1234] CaloraEX (old) V1.0 P:-1 9.6314 oC\nnodes: 2\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Measure 1 Sensors (800 msec)\nNo.1: Raw:34000 -> 9.6314 oC\nOK\n"
                         "measure 1234: 2\n"),
              std::string::npos);

    r = run({sim(), "-e", "scan", "-e", "measure 4321"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("measure 4321: no node 4321 in the table (scan first)\n"),
              std::string::npos);
}

TEST_F(CliTest, InterfaceTestCountsTheEchoes) {
    auto r = run({sim(), "-e", "if-test"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("Test 100%: 1000/1000 OK\nTest time: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("if-test: 2\n"), std::string::npos);
}

TEST_F(CliTest, LogWritesTheHeaderAndALineAtEveryDueSecond) {
    const std::string file = (dir / "x.csv").string();
    auto r = run({sim(), "-e", "scan", "-e", "log " + file + " 5 3"});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("log " + file + " 5 3: 3 lines\n"), std::string::npos) << r.out;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    // The node of unknown type keeps its one column empty.
    EXPECT_EQ(lines[0].substr(19), ";[0042](??\?);[1234]:oC\r");
    int last = -10;
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(lines[i].substr(19), ";;9,6314\r");
        const int second = std::stoi(lines[i].substr(17, 2));
        EXPECT_EQ(second % 5, 0) << lines[i];
        EXPECT_NE(second, last);
        last = second;
    }
}

TEST_F(CliTest, LogFailsWhenItsLinesWereNotWritten) {
    auto r = run({sim(), "-e", "scan", "-e", "log " + dir.string() + " 5 2"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find(": 2 lines, 2 of them not written\n"), std::string::npos) << r.out;
}

// The separator comes from the third line of config.ini in the working
// directory, and --sep overrides it.
TEST_F(CliTest, LogSeparatorFromConfigOrOption) {
    write("config.ini", "/data\n/reports\n,\n");
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    auto r = run({sim(), "-e", "scan", "-e", "log a.csv 5 1"});
    auto r2 = run({sim(), "--sep", ";", "-e", "scan", "-e", "log b.csv 5 1"});
    fs::current_path(here);
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r2.status, EXIT_OK) << r2.err;
    auto second_line = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        return line.substr(19);
    };
    EXPECT_EQ(second_line("a.csv"), ",,9.6314\r");
    EXPECT_EQ(second_line("b.csv"), ";;9,6314\r");
    EXPECT_EQ(run({sim(), "--sep", ".", "-e", "scan"}).status, EXIT_USAGE);
}

TEST_F(CliTest, InterruptCancelsTheCycleAndStopsLogging) {
    // Ctrl-C while the first node is read: that cycle's line is written with
    // empty columns for the node not read, and no further cycle runs.
    std::atomic<bool> raised{false};
    selvane::bus_set_trace([&](uint8_t, int) {
        if (raised || selvane::bk_get_cmd() != selvane::BK_CMD_MEASURE ||
            selvane::bk_progress()->load() != 20)
            return;
        raised = true;
        std::raise(SIGINT);
        for (int i = 0; i < 5000 && selvane::bk_get_cmd() != selvane::BK_CMD_CANCEL; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const std::string file = (dir / "x.csv").string();
    auto r = run({sim(), "-e", "scan", "-e", "log " + file + " 5 3"});
    selvane::bus_set_trace(nullptr);
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("*** CANCEL ***\nlog " + file + " 5 3: interrupted after 1 line\n"),
              std::string::npos)
        << r.out;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(19), ";;\r");
}

TEST_F(CliTest, ReportNeedsAMeasurementOfAllNodes) {
    const std::string file = (dir / "r.txt").string();
    auto r = run({sim(), "-e", "scan", "-e", "report " + file});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.err.find("Info: First click on Measure all..."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file));

    r = run({sim(), "-e", "scan", "-e", "measure all", "-e", "report " + file});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_NE(r.out.find("report " + file + ": 2 nodes\n"), std::string::npos) << r.out;
    std::ifstream in(file, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "SNO: #0042\r");
}

TEST_F(CliTest, FailedJobStopsTheRun) {
    write("bus.json", R"({"nodes": []})");
    auto r = run({sim(), "-e", "scan", "-e", "nodes"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_EQ(r.out, "Scan Tarn-Bus...\n*** ERROR: NO SENSOR ***\nscan: -2\n");
}

TEST_F(CliTest, InterruptCancelsTheRunningJob) {
    // Ctrl-C as the first node is found; the beep waits until the cancel
    // has reached the engine, so the scan sees it at its next step.
    struct Interrupter : selvane::SoundSink {
        void play(selvane::SysSound) override {
            std::raise(SIGINT);
            for (int i = 0; i < 5000 && selvane::bk_get_cmd() != selvane::BK_CMD_CANCEL; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } interrupter;
    CliRun r;
    {
        selvane::ScopedHandler<selvane::SoundSink> beeps(selvane::set_sound_sink, &interrupter);
        r = run({sim(), "-e", "scan", "-e", "nodes"});
    }
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_EQ(r.out, "Scan Tarn-Bus...\n-> Found Adr. 0042\n*** CANCEL ***\nscan: -1\n");
}

TEST(CliInterruptTest, SecondInterruptEndsTheProgram) {
    EXPECT_EXIT(
        {
            cli_catch_interrupts();
            std::raise(SIGINT);
            std::raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
