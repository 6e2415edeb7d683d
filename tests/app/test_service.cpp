// What a logger run as a service tells the service manager and the
// journal, and how a run names its bus.

#include "cli_run.h"

#include "app/service/service_notify.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// The service manager's end of NOTIFY_SOCKET: a datagram socket in the
// test's directory.
class NotifySocket {
  public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~NotifySocket() {
        close(fd_);
        unlink(path_.c_str());
    }
    std::vector<std::string> received() {
        std::vector<std::string> messages;
        char buf[4096];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) > 0;)
            messages.emplace_back(buf, static_cast<size_t>(n));
        return messages;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

class ServiceTest : public CliRunTest {
  protected:
    // selvane-cli as a process of its own, stderr into err.txt, with extra
    // environment; its exit status.
    int spawn_cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        args.insert(args.begin(), {SELVANE_CLI_PATH, "--adapter=sim:" + path("bus.json")});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> vars(env);
        for (char** e = environ; *e; ++e) vars.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, path("err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string err_text() {
        std::ifstream in(path("err.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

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
    NotifySocket manager(path("notify"));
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

TEST(ServiceWatchdogTest, TwoIntervalsAndAMinute) {
    EXPECT_EQ(service_watchdog_usec(5), 70'000'000u);
    EXPECT_EQ(service_watchdog_usec(86400), 172'860'000'000u);
}

// With stderr going to the journal each report line carries its level's
// priority; stderr elsewhere (a file, though JOURNAL_STREAM is inherited)
// gets the plain lines.
TEST_F(ServiceTest, ReportLinesCarryJournalPriorities) {
    write("bus.json", R"({"adapters": ["FT232R USB UART"], "nodes": []})");
    EXPECT_EQ(spawn_cli({"-e", "scan"}, {journal_stream_of_err()}), cli::EXIT_COMMAND_FAILED);
    EXPECT_EQ(err_text(), "<4>Warning: No Interface 'Seriell-ZX' found, but compatible 'FT232R "
                          "USB UART'!\n<4>Trying to connect...\n<3>selvane-cli: 'scan' failed\n");

    EXPECT_EQ(spawn_cli({"--format", "json", "-e", "scan"}, {journal_stream_of_err()}),
              cli::EXIT_COMMAND_FAILED);
    EXPECT_TRUE(err_text().starts_with("<4>{\"level\":\"Warning\"")) << err_text();
    EXPECT_TRUE(err_text().ends_with("\n<3>{\"level\":\"Error\",\"text\":\"selvane-cli: 'scan' "
                                     "failed\",\"bus\":\"sim\"}\n"))
        << err_text();

    EXPECT_EQ(spawn_cli({"-e", "scan"}, {"JOURNAL_STREAM=1:1"}), cli::EXIT_COMMAND_FAILED);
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

// --bus-id, else SELVANE_BUS_ID, else the adapter's (here: the simulated
// bus's "sim"); a name that cannot be one is a usage error.
TEST_F(ServiceTest, BusIdComesFromTheOptionTheEnvironmentOrTheAdapter) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
    auto bus_of = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--format", "json", "-e", "reset"});
        auto r = run(args);
        EXPECT_EQ(r.status, cli::EXIT_OK) << r.err;
        return nlohmann::json::parse(r.out)["bus"].get<std::string>();
    };
    EXPECT_EQ(bus_of({}), "sim");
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
