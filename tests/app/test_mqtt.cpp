#include "cli_process.h"
#include "cli_run.h"
#include "mqtt_broker.h"

#include "app/publish/mqtt_topics.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <regex>
#include <sys/wait.h>
#include <thread>

namespace selvane::test {
namespace {

using Messages = std::vector<MqttMessage>;

auto has(const std::string& topic, const std::string& payload = {}, size_t after = 0) {
    return [=](const Messages& ms) {
        for (size_t i = after; i < ms.size(); ++i)
            if (ms[i].topic == topic && (payload.empty() || ms[i].payload == payload)) return true;
        return false;
    };
}

size_t count_of(const Messages& ms, const std::string& topic) {
    return static_cast<size_t>(std::count_if(
        ms.begin(), ms.end(), [&](const MqttMessage& m) { return m.topic == topic; }));
}

class MqttTest : public CliRunTest {
  protected:
    MqttTest() : broker(dir) {
        write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "pos": 3, "descr": "Tank",
                                          "raw": "D0 84"}, {"adr": "0042"}]})");
    }
    // A logger a failed test left running (not yet waited for) must not log
    // on for ever.
    ~MqttTest() override {
        if (spawned > 0 && waitpid(spawned, nullptr, WNOHANG) == 0) {
            kill(spawned, SIGKILL);
            waitpid(spawned, nullptr, 0);
        }
    }
    void SetUp() override { ASSERT_TRUE(broker.start()); }

    // selvane-cli as a process of its own, with stderr into err.txt.
    pid_t spawn_cli(std::vector<std::string> args) {
        args.insert(args.begin(), {SELVANE_CLI_PATH, "--adapter=sim:" + path("bus.json")});
        return spawned = spawn_program(args, path("err.txt"));
    }

    // The broker again, with a TLS listener too; the mqtts:// URL of PREFIX p.
    std::string restart_with_tls() {
        broker.stop();
        EXPECT_TRUE(broker.add_tls_listener());
        EXPECT_TRUE(broker.start());
        return "mqtts://127.0.0.1:" + std::to_string(broker.tls_port()) + "/p";
    }

    pid_t spawned = -1;

    MqttBroker broker;
};

TEST_F(MqttTest, MeasurePublishesEveryReadingWithItsStatus) {
    MqttSubscriber sub(broker.port(), "plant/line1/#");
    ASSERT_TRUE(sub.subscribed());
    auto r = run(
        {"--mqtt", broker.url("plant/"), "--bus-id", "line1", "-e", "scan", "-e", "measure all"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    ASSERT_TRUE(sub.wait_for(has("plant/line1/status", "offline")));
    const Messages ms = sub.messages();
    ASSERT_EQ(ms.size(), 3u); // the node of unknown type has no reading
    EXPECT_EQ(ms[0].topic, "plant/line1/status");
    EXPECT_EQ(ms[0].payload, "online");
    EXPECT_EQ(ms[1].topic, "plant/line1/1234");
    EXPECT_EQ(ms[1].qos, 1);
    const auto payload = nlohmann::ordered_json::parse(ms[1].payload);
    std::vector<std::string> keys;
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "bus", "adr", "type_name", "pos", "descr",
                                              "values", "unit", "units", "errors", "stale"}));
    EXPECT_EQ(payload["bus"], "line1");
    EXPECT_TRUE(std::regex_match(payload["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << payload["time"];
    EXPECT_EQ(payload["adr"], "1234");
    EXPECT_EQ(payload["pos"], 3);
    EXPECT_EQ(payload["descr"], "Tank");
    EXPECT_EQ(payload["values"], nlohmann::json::parse("[9.631355]"));
    EXPECT_EQ(payload["unit"], "oC");
    EXPECT_EQ(payload["units"],
              nlohmann::json::parse(R"([{"quantity": "temperature", "symbol": "\u00b0C"}])"));
    EXPECT_EQ(payload["errors"], nlohmann::json::array());
    EXPECT_TRUE(payload["stale"].is_null());

    // A later subscriber is told the retained status.
    MqttSubscriber late(broker.port(), "plant/line1/status");
    ASSERT_TRUE(late.wait_for(has("plant/line1/status")));
    EXPECT_EQ(late.messages()[0].payload, "offline");
    EXPECT_TRUE(late.messages()[0].retain);
}

// The client names the computer and the bus; the flat layout keeps the
// topics of earlier versions; a persistent session connects with clean
// start off (the broker's log shows c0).
TEST_F(MqttTest, TopicLayoutsClientIdAndSession) {
    struct Case {
        std::vector<std::string> options;
        std::string reading, status, connect;
    };
    const std::string client = "selvane-" + host_name() + "-";
    const Case cases[] = {
        {{}, "p/sim/1234", "p/sim/status", client + "sim (p2, c1"},
        {{"--bus-id", "hall-2", "--mqtt-topic-layout", "flat"},
         "p/1234",
         "p/status",
         client + "hall-2 (p2, c1"},
        {{"--bus-id", "hall-3", "--mqtt-session", "persistent"},
         "p/hall-3/1234",
         "p/hall-3/status",
         client + "hall-3 (p2, c0"},
    };
    for (const Case& c : cases) {
        MqttSubscriber sub(broker.port(), "p/#");
        ASSERT_TRUE(sub.subscribed());
        std::vector<std::string> args = {"--mqtt", broker.url("p")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-e", "scan", "-e", "measure 1234"});
        auto r = run(args);
        ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
        ASSERT_TRUE(sub.wait_for(has(c.status, "offline"))) << c.status;
        EXPECT_EQ(count_of(sub.messages(), c.reading), 1u) << c.reading;
        std::ifstream log(dir / "mosquitto.log");
        const std::string text((std::istreambuf_iterator<char>(log)), {});
        EXPECT_NE(text.find(" as " + c.connect), std::string::npos) << text;
    }
}

// A humidity node whose humidity word reads FFFF gives null for it, named in
// errors; a node that stops answering is published with null values, its
// last values under stale.
TEST_F(MqttTest, SensorErrorsAndSilentNodesArePublishedAsNull) {
    // 1234 answers the telegrams of the first "measure all", then falls silent.
    write("bus.json", R"({"nodes": [
        {"adr": "1234", "type": "0100", "pos": 3, "descr": "Tank", "raw": "D0 84", "silent_after": 12},
        {"adr": "0788", "type": "0400", "pos": 4, "descr": "Office", "raw": "90 65 FF FF"}]})");
    MqttSubscriber sub(broker.port(), "p/#");
    ASSERT_TRUE(sub.subscribed());
    auto r =
        run({"--mqtt", broker.url("p"), "-e", "scan", "-e", "measure all", "-e", "measure all"});
    ASSERT_EQ(r.status, cli::EXIT_COMMAND_FAILED) << r.err << r.out;
    ASSERT_TRUE(sub.wait_for(has("p/sim/status", "offline")));
    std::vector<nlohmann::json> humid, temp;
    for (const MqttMessage& m : sub.messages()) {
        if (m.topic == "p/sim/0788") humid.push_back(nlohmann::json::parse(m.payload));
        if (m.topic == "p/sim/1234") temp.push_back(nlohmann::json::parse(m.payload));
    }
    ASSERT_EQ(humid.size(), 2u);
    ASSERT_EQ(temp.size(), 2u);
    EXPECT_EQ(humid[1]["values"], nlohmann::json::parse("[22.86315, null]"));
    EXPECT_EQ(humid[1]["errors"],
              nlohmann::json::parse(R"([{"value": 1, "name": "rH", "error": "sensor"}])"));
    EXPECT_EQ(humid[1]["units"][1],
              nlohmann::json::parse(R"({"quantity": "humidity", "symbol": "%"})"));
    EXPECT_EQ(temp[1]["values"], nlohmann::json::parse("[null]"));
    EXPECT_EQ(temp[1]["errors"],
              nlohmann::json::parse(R"([{"value": 0, "name": "oC", "error": "no answer"}])"));
    EXPECT_EQ(temp[1]["stale"]["values"], nlohmann::json::parse("[9.631355]"));
    EXPECT_TRUE(temp[1]["stale"]["time"].is_string());
}

TEST_F(MqttTest, MqttsConnectsWithTheGivenCa) {
    const std::string url = restart_with_tls();
    MqttSubscriber sub(broker.port(), "p/#");
    ASSERT_TRUE(sub.subscribed());
    auto r =
        run({"--mqtt", url, "--mqtt-ca", broker.ca_file(), "-e", "scan", "-e", "measure 1234"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    EXPECT_TRUE(sub.wait_for(has("p/sim/1234")));
}

TEST_F(MqttTest, BrokerSetsOfflineWhenTheLoggerDies) {
    MqttSubscriber sub(broker.port(), "p/sim/status");
    ASSERT_TRUE(sub.subscribed());
    const pid_t pid = spawn_cli({"--pace", "0.01", "--mqtt", broker.url("p"), "-e", "scan", "-e",
                                 "log " + path("x.csv") + " 5 0"});
    ASSERT_TRUE(sub.wait_for(has("p/sim/status", "online")));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(sub.wait_for(has("p/sim/status", "offline")));
}

TEST_F(MqttTest, LoggingGoesOnWhileTheBrokerIsDown) {
    MqttSubscriber sub(broker.port(), "p/#");
    ASSERT_TRUE(sub.subscribed());
    const pid_t pid = spawn_cli({"--pace", "0.01", "--mqtt", broker.url("p"), "--mqtt-queue", "2",
                                 "-e", "scan", "-e", "log " + path("x.csv") + " 5 0"});
    ASSERT_TRUE(sub.wait_for(has("p/sim/1234")));
    broker.stop();
    auto csv_lines = [&] {
        std::ifstream in(path("x.csv"));
        return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
    };
    const auto lines_before = csv_lines();
    // Cycles come every 50 ms of real time at this pace.
    for (int i = 0; i < 500 && csv_lines() < lines_before + 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(csv_lines(), lines_before + 10); // logging went on

    ASSERT_TRUE(broker.start());
    const size_t seen = sub.messages().size();
    EXPECT_TRUE(sub.wait_for(has("p/sim/status", "online", seen)));
    EXPECT_TRUE(sub.wait_for(has("p/sim/1234", "", seen)));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid), 0);
    std::ifstream err(path("err.txt"));
    const std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex(R"(Warning: MQTT: \d+ readings dropped while the broker could not take them)")))
        << text;
    EXPECT_GE(count_of(sub.messages(), "p/sim/1234"), 2u);
}

// libmosquitto's own network thread ends for good after a TLS error, as a
// broker restart gives: ours tries again, as for plain MQTT.
TEST_F(MqttTest, MqttsReconnectsAfterABrokerRestart) {
    const std::string url = restart_with_tls();
    MqttSubscriber sub(broker.port(), "p/#");
    ASSERT_TRUE(sub.subscribed());
    const pid_t pid = spawn_cli({"--pace", "0.01", "--mqtt", url, "--mqtt-ca", broker.ca_file(),
                                 "-e", "scan", "-e", "log " + path("x.csv") + " 5 0"});
    ASSERT_TRUE(sub.wait_for(has("p/sim/1234")));
    broker.stop();
    ASSERT_TRUE(broker.start());
    const size_t seen = sub.messages().size();
    EXPECT_TRUE(sub.wait_for(has("p/sim/status", "online", seen)));
    EXPECT_TRUE(sub.wait_for(has("p/sim/1234", "", seen)));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid), 0);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Readings that never reached a broker are counted, whatever kept them
// away: the run ends with "MQTT: N readings published, M dropped", the
// failed connection is reported once however often it is tried again, and
// --mqtt-required makes the run fail.
TEST_F(MqttTest, LostReadingsAreReportedAndCanFailTheRun) {
    const std::string tls = restart_with_tls();
    const std::string other_ca = path("other-ca.crt");
    ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                           "-nodes -keyout " +
                           path("other-ca.key") + " -out " + other_ca +
                           " -subj /CN=other -days 1 2>/dev/null")
                              .c_str()),
              0);
    const std::string garbage = write("garbage.crt", "-----BEGIN CERTIFICATE-----\nxyz\n");
    const std::string tls_to_plain = "mqtts://127.0.0.1:" + std::to_string(broker.port()) + "/p";
    MqttBroker closed(dir / "closed"); // never started: its port refuses
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* cause;
    };
    const Case cases[] = {
        {"refused port", {"--mqtt", closed.url("p")}, "Connection refused"},
        {"unknown host", {"--mqtt", "mqtt://nosuch.invalid/p"}, "Lookup error."},
        {"wrong CA", {"--mqtt", tls, "--mqtt-ca", other_ca}, "A TLS error occurred."},
        {"garbage CA", {"--mqtt", tls, "--mqtt-ca", garbage}, "A TLS error occurred."},
        {"TLS to a plain port", {"--mqtt", tls_to_plain, "--mqtt-ca", broker.ca_file()}, "TLS"},
        // The client library itself never notices these two.
        {"refused TLS port",
         {"--mqtt", "mqtts" + closed.url("p").substr(4)},
         "no answer from the broker"},
        {"frozen broker", {"--mqtt", broker.url("p")}, "no answer from the broker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool frozen = std::string(c.what) == "frozen broker";
        if (frozen) broker.freeze();
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-e", "scan", "-e", "measure 1234"});
        auto r = run(args);
        broker.resume();
        EXPECT_EQ(r.status, cli::EXIT_OK) << r.err;
        EXPECT_NE(r.err.find("Warning: MQTT: 0 readings published, 1 dropped\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(occurrences(r.err, "Warning: MQTT: no connection to the broker at "), 1u)
            << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
    }
    auto r = run({"--mqtt-required", "--format", "json", "--mqtt", closed.url("p"), "-e", "scan",
                  "-e", "measure 1234"});
    EXPECT_EQ(r.status, cli::EXIT_COMMAND_FAILED);
    EXPECT_NE(r.err.find(R"({"level":"Warning","text":"MQTT: 0 readings published, 1 dropped",)"
                         R"("published":0,"dropped":1,"bus":"sim"})"),
              std::string::npos)
        << r.err;
    // A CA file that cannot be read is named before anything runs.
    r = run({"--mqtt", tls, "--mqtt-ca", path("missing.crt"), "-e", "scan"});
    EXPECT_EQ(r.status, cli::EXIT_USAGE);
    EXPECT_NE(r.err.find("MQTT: cannot read the CA file '" + path("missing.crt") +
                         "': No such file or directory"),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace selvane::test
