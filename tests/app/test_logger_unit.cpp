// The logger's service unit, run as systemd would run it: its command line
// expanded with its environment and its instance's environment file, the
// program started as the installed one, the notify socket listening.

#include "app/cli/cli_key_values.h"
#include "cli_process.h"
#include "cli_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace selvane::test {
namespace {

using Env = std::map<std::string, std::string>;

// Words as systemd splits them: at blanks, with double or single quotes
// holding blanks (and the quotes removed), as a command's words are split.
std::vector<std::string> split_words(const std::string& text) {
    std::string error;
    auto words = cli::quoted_words(text, error);
    EXPECT_TRUE(words) << error << ": " << text;
    return words.value_or(std::vector<std::string>{});
}

void assign(Env& env, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq != std::string::npos) env[assignment.substr(0, eq)] = assignment.substr(eq + 1);
}

// ${NAME} within a word; a word that is $NAME alone becomes the value's words.
std::vector<std::string> expand_command(const std::string& line, const Env& env) {
    auto value = [&](const std::string& name) {
        auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    };
    std::vector<std::string> argv;
    for (std::string word : split_words(line)) {
        if (word.size() > 1 && word[0] == '$' && word[1] != '{') {
            for (const std::string& w : split_words(value(word.substr(1)))) argv.push_back(w);
            continue;
        }
        for (size_t at; (at = word.find("${")) != std::string::npos;) {
            const size_t end = word.find('}', at);
            word.replace(at, end - at + 1, value(word.substr(at + 2, end - at - 2)));
        }
        argv.push_back(word);
    }
    return argv;
}

struct Unit {
    std::vector<std::pair<std::string, std::string>> service; // key and value, in order
    std::vector<std::string> all(const std::string& key) const {
        std::vector<std::string> values;
        for (const auto& [k, v] : service)
            if (k == key) values.push_back(v);
        return values;
    }
};

Unit read_unit(const std::string& instance) {
    std::ifstream in(std::string(SELVANE_SOURCE_DIR) +
                     "/packaging/systemd/selvane-logger@.service");
    Unit unit;
    bool service = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            service = line == "[Service]";
            continue;
        }
        for (size_t at; (at = line.find("%i")) != std::string::npos;) line.replace(at, 2, instance);
        const size_t eq = line.find('=');
        if (service && eq != std::string::npos)
            unit.service.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return unit;
}

class LoggerUnitTest : public CliRunTest {
  protected:
    // The unit's environment for the instance, its files read from the
    // test's directory in place of /etc/selvane.
    Env unit_environment(const Unit& unit) {
        Env env;
        for (const std::string& list : unit.all("Environment"))
            for (const std::string& a : split_words(list)) assign(env, a);
        for (std::string file : unit.all("EnvironmentFile")) {
            if (file[0] == '-') file.erase(0, 1);
            EXPECT_EQ(file.rfind("/etc/selvane/", 0), 0u) << file;
            std::ifstream in(dir / file.substr(13));
            for (std::string line; std::getline(in, line);)
                if (!line.empty() && line[0] != '#') assign(env, split_words(line).at(0));
        }
        return env;
    }

    // Starts the unit's ExecStart with the installed program replaced by
    // the one built, with only the unit's environment and NOTIFY_SOCKET.
    pid_t start(const Unit& unit) {
        const std::vector<std::string> exec = unit.all("ExecStart");
        EXPECT_EQ(exec.size(), 1u);
        std::vector<std::string> argv = expand_command(exec.at(0), unit_environment(unit));
        EXPECT_EQ(argv.at(0), "/usr/bin/selvane-cli");
        argv[0] = SELVANE_CLI_PATH;
        command = argv;
        std::vector<std::string> env;
        for (const auto& [k, v] : unit_environment(unit)) env.push_back(k + "=" + v);
        env.push_back("NOTIFY_SOCKET=" + path("notify"));
        return spawn_program(argv, path("err.txt"), &env);
    }

    std::string err_text() { return file_text(path("err.txt")); }

    std::vector<std::string> command;
};

// A new instance named after its adapter's serial number, and an instance
// of an earlier version with its logger-NAME.env, each logs until SIGTERM
// and tells the service manager; a broken configuration ends with status
// 2, which the unit does not restart.
TEST_F(LoggerUnitTest, UnitCommandLineRunsWithTheUnitsEnvironment) {
    // pace: 5 s of the bus's time pass in 50 ms.
    write("bus.json",
          R"({"pace": 0.01, "nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
    const std::string adapter = "SELVANE_ADAPTER=sim:" + path("bus.json") + "\n";
    struct Case {
        std::string instance, file, text, csv;
    } cases[] = {
        {"A9G1XK2L", "A9G1XK2L.env",
         adapter + "SELVANE_INTERVAL=5\nSELVANE_CSV=" + path("A9G1XK2L.csv") + "\n",
         "A9G1XK2L.csv"},
        {"line1", "logger-line1.env",
         adapter + "SELVANE_CSV=" + path("line1.csv") + "\nSELVANE_INTERVAL=5\n", "line1.csv"},
    };
    for (const Case& c : cases) {
        write(c.file, c.text);
        const Unit unit = read_unit(c.instance);
        NotifyListener manager(path("notify"));
        const pid_t pid = start(unit);
        EXPECT_EQ(manager.next(), "READY=1\nSTATUS=bus " + c.instance + ": 1 node found")
            << err_text();
        EXPECT_EQ(manager.next(), "WATCHDOG_USEC=70000000\nWATCHDOG=1");
        for (int cycle = 0; cycle < 3; ++cycle)
            EXPECT_EQ(
                manager.next().rfind("WATCHDOG=1\nSTATUS=bus " + c.instance + ": 1 node, ", 0), 0u);
        kill(pid, SIGTERM);
        EXPECT_EQ(wait_exit(pid), 0) << ::testing::PrintToString(command) << err_text();
        EXPECT_EQ(manager.next(), "STOPPING=1");
        std::ifstream csv(path(c.csv));
        EXPECT_GE(std::count(std::istreambuf_iterator<char>(csv), {}, '\n'), 4) << c.csv;
        std::filesystem::remove(path(c.file));
    }

    write("A9G1XK2L.env", adapter + "SELVANE_INTERVAL=4\n");
    const Unit unit = read_unit("A9G1XK2L");
    EXPECT_EQ(wait_exit(start(unit)), 2) << err_text();
    EXPECT_EQ(unit.all("RestartPreventExitStatus"), std::vector<std::string>{"2"});
}

} // namespace
} // namespace selvane::test
