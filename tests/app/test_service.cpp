// What a logger run as a service tells the service manager and the
// journal, and how a run names its bus.

#include "cli_process.h"
#include "cli_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sys/stat.h>

namespace selvane::test {
namespace {

// Sets an environment variable for as long as it lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class ServiceTest : public CliRunTest {
  protected:
    // selvane-cli as a process of its own, stderr into err.txt, with extra
    // environment; its exit status.
    int run_process(std::vector<std::string> args, const std::vector<std::string>& env) {
        args.insert(args.begin(), {SELVANE_CLI_PATH, "--adapter=sim:" + path("bus.json")});
        const std::vector<std::string> vars = environment_with(env);
        return wait_exit(spawn_program(args, path("err.txt"), &vars));
    }

    std::string err_text() { return file_text(path("err.txt")); }

    // JOURNAL_STREAM naming err.txt, as systemd names the journal's socket.
    std::string journal_stream_of_err() {
        std::ofstream(path("err.txt")).flush();
        struct stat st {};
        stat(path("err.txt").c_str(), &st);
        return "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
};

// Ready after the scan, the watchdog time from the interval when logging
// starts, a ping and status after every cycle, stopping at the end.
TEST_F(ServiceTest, LoggerTellsTheServiceManagerHowItIsDoing) {
    // 0042 answers two cycles, then falls silent: the third cycle fails there
    // and does not reach 1234 either.
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"},
                                     {"adr": "0042", "type": "0100", "raw": "D0 84",
                                      "silent_after": 9}]})");
    NotifyListener manager(path("notify"));
    std::vector<std::string> messages;
    {
        ScopedEnv notify("NOTIFY_SOCKET", path("notify"));
        auto r = run({"--bus-id", "line1", "-e", "scan", "-e", "log " + path("x.csv") + " 5 3"});
        EXPECT_EQ(r.status, cli::EXIT_COMMAND_FAILED) << r.err << r.out; // 0042 fell silent
        messages = manager.received();
    }
    ASSERT_EQ(messages.size(), 6u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[0], "READY=1\nSTATUS=bus line1: 2 nodes found");
    EXPECT_EQ(messages[1], "WATCHDOG_USEC=70000000\nWATCHDOG=1");
    const std::regex cycle(R"(WATCHDOG=1\nSTATUS=bus line1: 2 nodes, last cycle \d\d:\d\d:\d\d, )");
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(std::regex_search(messages[i], cycle)) << messages[i];
    EXPECT_TRUE(messages[2].ends_with(", 0 failed")) << messages[2];
    EXPECT_TRUE(messages[3].ends_with(", 0 failed")) << messages[3];
    EXPECT_TRUE(messages[4].ends_with(", 2 failed")) << messages[4];
    EXPECT_EQ(messages[5], "STOPPING=1");

    // Without a service manager nothing is sent, and a run that did not
    // scan is never ready.
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
    {
        ScopedEnv notify("NOTIFY_SOCKET", path("notify"));
        run({"-e", "reset"});
    }
    run({"-e", "scan"});
    EXPECT_EQ(manager.received(), std::vector<std::string>{});
}

// With stderr going to the journal each report line carries its level's
// priority; stderr elsewhere (a file, though JOURNAL_STREAM is inherited)
// gets the plain lines.
TEST_F(ServiceTest, ReportLinesCarryJournalPriorities) {
    write("bus.json", R"({"adapters": ["FT232R USB UART"], "nodes": []})");
    EXPECT_EQ(run_process({"-e", "scan"}, {journal_stream_of_err()}), cli::EXIT_COMMAND_FAILED);
    EXPECT_EQ(err_text(), "<4>Warning: No Interface 'Seriell-ZX' found, but compatible 'FT232R "
                          "USB UART'!\n<4>Trying to connect...\n<3>selvane-cli: 'scan' failed\n");

    EXPECT_EQ(run_process({"--format", "json", "-e", "scan"}, {journal_stream_of_err()}),
              cli::EXIT_COMMAND_FAILED);
    EXPECT_TRUE(err_text().starts_with("<4>{\"level\":\"Warning\"")) << err_text();
    EXPECT_TRUE(err_text().ends_with("\n<3>{\"level\":\"Error\",\"text\":\"selvane-cli: 'scan' "
                                     "failed\",\"bus\":\"sim\"}\n"))
        << err_text();

    EXPECT_EQ(run_process({"-e", "scan"}, {"JOURNAL_STREAM=1:1"}), cli::EXIT_COMMAND_FAILED);
    EXPECT_EQ(err_text(), "Warning: No Interface 'Seriell-ZX' found, but compatible 'FT232R "
                          "USB UART'!\nTrying to connect...\nselvane-cli: 'scan' failed\n");
}

TEST_F(ServiceTest, VersionOfBothPrograms) {
    const std::string version = R"(\d+\.\d+\.\d+)";
    auto r = run({"--version"});
    EXPECT_EQ(r.status, cli::EXIT_OK);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("selvane-cli " + version + "\n"))) << r.out;
    r = run({"--format", "json", "--version"});
    EXPECT_TRUE(std::regex_match(r.out, std::regex("\\{\"version\":\"" + version + "\"\\}\n")))
        << r.out;

    const std::string command = std::string(SELVANE_GUI_PATH) + " --version";
    FILE* gui = popen(command.c_str(), "r");
    ASSERT_TRUE(gui);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, gui));
    EXPECT_EQ(pclose(gui), 0);
    EXPECT_TRUE(std::regex_match(line, std::regex("selvane " + version + "\n"))) << line;
}

// --bus-id, else SELVANE_BUS_ID, else the adapter's serial number ("sim"
// for a simulated adapter without one); a name that cannot be one is a
// usage error.
TEST_F(ServiceTest, BusIdComesFromTheOptionTheEnvironmentOrTheAdapter) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
    auto bus_of = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--format", "json", "-e", "reset"});
        auto r = run(args);
        EXPECT_EQ(r.status, cli::EXIT_OK) << r.err;
        return nlohmann::json::parse(r.out)["bus"].get<std::string>();
    };
    EXPECT_EQ(bus_of({}), "sim");
    // The serial number of the adapter opened, with a mark no name holds made '_'.
    write("bus.json", R"({"adapters": [{"description": "Seriell-ZX", "serial": "FT 12/34"}],
                          "nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
    EXPECT_EQ(bus_of({}), "FT_12_34");
    {
        ScopedEnv env("SELVANE_BUS_ID", "hall-1");
        EXPECT_EQ(bus_of({}), "hall-1");
        EXPECT_EQ(bus_of({"--bus-id", "hall-2"}), "hall-2");
    }
    auto r = run({"--bus-id", "plant/line1", "-e", "reset"});
    EXPECT_EQ(r.status, cli::EXIT_USAGE);
    EXPECT_NE(r.err.find("bus id 'plant/line1' may hold only"), std::string::npos) << r.err;
}

} // namespace
} // namespace selvane::test
