#include "app/cli/cli_commands.h"
#include "app/cli/cli_output.h"
#include "cli_run.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace selvane::test {
namespace {

using Keys = std::set<std::string>;

// The command-line reference page, which documents the JSON output.
std::string command_line_page() {
    std::ifstream in(SELVANE_SOURCE_DIR "/docs/command-line.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Keys backticked(const std::string& text) {
    Keys keys;
    std::regex word("`([a-z_]+)`");
    for (std::sregex_iterator i(text.begin(), text.end(), word), end; i != end; ++i)
        keys.insert((*i)[1]);
    return keys;
}

// The documented keys of every command, from the page's json-keys table.
std::map<std::string, Keys> documented_commands(const std::string& text) {
    std::map<std::string, Keys> commands;
    std::istringstream in(text.substr(text.find("<!-- json-keys")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line); // the heading row
    std::getline(in, line); // |---|---|
    std::regex row(R"(\| `([a-z-]+)` \|(.*)\|)");
    std::smatch m;
    while (std::getline(in, line) && std::regex_match(line, m, row))
        commands[m[1]] = backticked(m[2]);
    return commands;
}

Keys documented_node_keys(const std::string& text) {
    const size_t start = text.find("Each node object has the keys");
    return backticked(text.substr(start, text.find(':', start) - start));
}

Keys keys_of(const nlohmann::ordered_json& object) {
    Keys keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

class CliJsonTest : public CliRunTest {};

// Runs every command once and checks each object against the reference page, so the
// documented schema and the output cannot drift apart.
TEST_F(CliJsonTest, EveryCommandPrintsTheDocumentedKeys) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"},
                                     {"adr": "0200", "type": "0101", "coeff": "01 02 03 04"},
                                     {"adr": "0457", "type": "0200"}, {}]})");
    const std::string sno = write("sno.txt", "00FE;07.12.2026 21:30:05;1024\r\n");
    const std::string text = command_line_page();
    const auto documented = documented_commands(text);
    const Keys node_keys = documented_node_keys(text);
    ASSERT_EQ(node_keys.size(), 10u);

    const std::string f = path("f");
    auto r = run({"--format",
                  "json",
                  "-e",
                  "list",
                  "-e",
                  "reset",
                  "-e",
                  "search 0 FFFF",
                  "-e",
                  "read-reg 1234 1082",
                  "-e",
                  "write-reg 1234 1041 5a",
                  "-e",
                  "read 1234 0",
                  "-e",
                  "trigger 0 1 0 100",
                  "-e",
                  "scan",
                  "-e",
                  "read-type 1234",
                  "-e",
                  "read-user 1234",
                  "-e",
                  "write-user 1234 3 Tank",
                  "-e",
                  "read-coeff 1234",
                  "-e",
                  "write-coeff 1234 5",
                  "-e",
                  "complete",
                  "-e",
                  "nodes",
                  "-e",
                  "beep-test",
                  "-e",
                  "measure all",
                  "-e",
                  "if-test",
                  "-e",
                  "log " + f + ".csv 5 1",
                  "-e",
                  "report " + f + ".txt",
                  "-e",
                  "backup " + f + ".json",
                  "-e",
                  "restore " + f + ".json",
                  "-e",
                  "clone " + f + ".json 0200 0200",
                  "-e",
                  "coeff 1234",
                  "-e",
                  "coeff-set 1234 pt-offset=5",
                  "-e",
                  "calc 1234 20",
                  "-e",
                  "coeff-reset 1234",
                  "-e",
                  "linearise 0457 p1-ad=200000,400000 p1-water=0.5 p1-air=1 "
                  "p2-ad=300000,400000 p2-water=2 p2-air=1 t1-ad=20000 t1=10 "
                  "t2-ad=30000 t2=30",
                  "-e",
                  "assign FFFF " + sno + " 1024",
                  "-e",
                  "write-sys 0200 0300 257"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err << r.out;

    Keys seen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto object = nlohmann::ordered_json::parse(line);
        const std::string name = object.at("command");
        seen.insert(name);
        ASSERT_TRUE(documented.count(name))
            << name << " is not in the json-keys table of docs/command-line.md";
        Keys expected = documented.at(name);
        expected.insert({"command", "input", "result", "ok", "lines", "bus"});
        EXPECT_EQ(keys_of(object), expected) << line;
        if (object.contains("node")) {
            EXPECT_EQ(keys_of(object["node"]), node_keys) << name;
        }
        if (object.contains("nodes") && name != "restore" && name != "clone") {
            for (const auto& node : object["nodes"]) EXPECT_EQ(keys_of(node), node_keys) << name;
        }
    }
    for (const auto* table :
         {&cli::bus_commands(), &cli::engine_commands(), &cli::measure_commands(),
          &cli::calibration_commands(), &cli::backup_commands()})
        for (const cli::CommandDef& def : *table) EXPECT_TRUE(seen.count(def.name)) << def.name;
    EXPECT_EQ(seen.size(), documented.size());
}

TEST_F(CliJsonTest, ReportsAndFailuresGoToStderrAsJson) {
    write("bus.json", R"({"nodes": []})");
    auto r = run({"--format", "json", "-e", "scan", "-e", "nodes"});
    EXPECT_EQ(r.status, cli::EXIT_COMMAND_FAILED);
    EXPECT_EQ(r.out,
              R"({"command":"scan","input":"scan","result":-2,"ok":false,)"
              R"("lines":["Scan Tarn-Bus...","*** ERROR: NO SENSOR ***"],"bus":"sim","nodes":[]})"
              "\n");
    EXPECT_EQ(r.err, R"({"level":"Error","text":"selvane-cli: 'scan' failed","bus":"sim"})"
                     "\n");

    // A report of the link's opening comes before the bus has its name.
    write("bus.json", R"({"adapters": ["FT232R USB UART"]})");
    r = run({"--format", "json", "--bus-id", "line-2", "-e", "reset"});
    EXPECT_EQ(
        r.err.substr(0, r.err.find('\n')),
        R"({"level":"Warning","text":"No Interface 'Seriell-ZX' found, but compatible 'FT232R USB UART'!\nTrying to connect..."})");
    EXPECT_EQ(nlohmann::json::parse(r.out)["bus"], "line-2");
}

// Node bytes a terminal could act on reach the json output as JSON escapes
// (\u007f), never as the text format's \xNN; every line is JSON, and so is
// a usage error.
TEST_F(CliJsonTest, ControlCharactersAreJsonEscapes) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100",
                                      "descr": "A\u007fB\u0081C\u009d"}]})");
    auto r = run({"--format", "json", "-e", "scan", "-e", "read-user 1234"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    EXPECT_EQ(r.out.find("\\x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"(A\u007fB\u0081C\u009d)"), std::string::npos) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(nlohmann::json::parse(line)["node"]["descr"], "A\u007f"
                                                            "B\u0081"
                                                            "C\u009d");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--format", "json", "-e", "bogus"},
          std::vector<std::string>{"--format=json", "--bogus", "-e", "scan"}}) {
        r = run(args);
        EXPECT_EQ(r.status, cli::EXIT_USAGE);
        const auto object = nlohmann::json::parse(r.err);
        EXPECT_EQ(object["level"], "Error");
        EXPECT_EQ(object["usage"], true);
        EXPECT_TRUE(object["text"].get<std::string>().starts_with("selvane-cli: ")) << r.err;
    }
}

// A logger running for months must not gather every terminal line.
TEST(CliJsonOutputTest, KeepsOnlyTheLastLinesOfACommand) {
    std::ostringstream out, err;
    auto output = cli::make_command_output(cli::OutputFormat::Json, out, err);
    for (size_t i = 0; i < cli::JSON_MAX_LINES + 2; ++i) output->lines() << "line " << i << '\n';
    output->lines() << "unfinished";
    std::string error;
    output->finish(*cli::parse_command("nodes", error), {"0", true});
    const auto lines = nlohmann::json::parse(out.str())["lines"];
    ASSERT_EQ(lines.size(), cli::JSON_MAX_LINES + 1);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "unfinished");
}

} // namespace
} // namespace selvane::test
