// The plant layout: one logger per bus publishing to a broker on its own
// computer (the edge, persistence on), bridged to a central broker. The
// central broker goes away for several cycles and comes back: every reading
// of every cycle of every bus arrives there, once per (bus, address, time),
// in each bus's order.

#include "cli_process.h"
#include "cli_run.h"
#include "mqtt_broker.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>

namespace selvane::test {
namespace {

using Messages = std::vector<MqttMessage>;

struct Reading {
    std::string bus, adr, time, payload;
};

// The readings among the messages (not the status), in arrival order.
std::vector<Reading> readings(const Messages& ms) {
    std::vector<Reading> out;
    for (const MqttMessage& m : ms) {
        if (m.topic.ends_with("/status")) continue;
        const auto j = nlohmann::json::parse(m.payload);
        out.push_back({j.at("bus"), j.at("adr"), j.at("time"), m.payload});
    }
    return out;
}

std::map<std::string, size_t> count_by_bus(const Messages& ms) {
    std::map<std::string, size_t> n;
    for (const Reading& r : readings(ms)) ++n[r.bus];
    return n;
}

class PlantTest : public CliRunTest {
  protected:
    PlantTest() : central((make(dir / "central"))), edge(make(dir / "edge")) {
        central.keep_messages();
        edge.keep_messages();
        // The edge forwards the plant's readings and queues them while the
        // central broker is away, retrying every second.
        edge.add_config("connection central\naddress 127.0.0.1:" + std::to_string(central.port()) +
                        "\ntopic plant/# out 1\ncleansession false\nremote_clientid edge-bridge\n"
                        "restart_timeout 1\nnotifications false\n");
        for (const char* bus : {"hall-1", "hall-2"})
            write(std::string(bus) + ".json",
                  R"({"nodes": [{"adr": "1234", "type": "0100", "raw": ["D0 84", "D1 84"]},
                                {"adr": "0788", "type": "0400", "raw": "90 65 50 50"}]})");
    }
    ~PlantTest() override {
        for (pid_t pid : loggers) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    static const std::filesystem::path& make(const std::filesystem::path& d) {
        std::filesystem::create_directories(d);
        return d;
    }

    // A logger on the simulated bus BUS.json, 5 s of its time passing in 50 ms.
    void start_logger(const std::string& bus) {
        std::vector<std::string> args = {SELVANE_CLI_PATH,
                                         "--adapter=sim:" + path(bus + ".json"),
                                         "--pace",
                                         "0.01",
                                         "--bus-id",
                                         bus,
                                         "--mqtt",
                                         edge.url("plant"),
                                         "--mqtt-session",
                                         "persistent",
                                         "-e",
                                         "scan",
                                         "-e",
                                         "log " + path(bus + ".csv") + " 5 0"};
        const pid_t pid = spawn_program(args, path(bus + ".err"));
        loggers.push_back(pid);
    }

    // Data lines of a bus's CSV file: one per cycle.
    size_t cycles(const std::string& bus) {
        std::ifstream in(path(bus + ".csv"));
        const auto lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
        return lines > 0 ? static_cast<size_t>(lines - 1) : 0;
    }

    MqttBroker central;
    MqttBroker edge;
    std::vector<pid_t> loggers;
};

TEST_F(PlantTest, CentralBrokerAwayForSeveralCyclesLosesNothing) {
    ASSERT_TRUE(central.start());
    ASSERT_TRUE(edge.start());
    MqttSubscriber archive(central.port(), "plant/#", "central-archive");
    MqttSubscriber local(edge.port(), "plant/#");
    ASSERT_TRUE(archive.subscribed());
    ASSERT_TRUE(local.subscribed());
    for (const char* bus : {"hall-1", "hall-2"}) start_logger(bus);

    auto per_bus_at_least = [](size_t n) {
        return [n](const Messages& ms) {
            const auto counts = count_by_bus(ms);
            return counts.size() == 2 && counts.begin()->second >= n &&
                   counts.rbegin()->second >= n;
        };
    };
    ASSERT_TRUE(archive.wait_for(per_bus_at_least(4), std::chrono::seconds(30)));

    // Away for at least five cycles of each bus (two readings a cycle).
    central.stop();
    const auto before = count_by_bus(local.messages());
    ASSERT_TRUE(local.wait_for(
        [&](const Messages& ms) {
            const auto now = count_by_bus(ms);
            return now.at("hall-1") >= before.at("hall-1") + 10 &&
                   now.at("hall-2") >= before.at("hall-2") + 10;
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(central.start());
    const size_t after_restart = archive.messages().size();
    ASSERT_TRUE(
        archive.wait_for([&](const Messages& ms) { return ms.size() >= after_restart + 20; },
                         std::chrono::seconds(30)));

    for (pid_t pid : loggers) {
        kill(pid, SIGTERM);
        EXPECT_EQ(wait_exit(pid), 0);
    }
    loggers.clear();

    // Everything the loggers published at the edge reaches the centre.
    auto keys_of = [](const std::vector<Reading>& rs) {
        std::set<std::tuple<std::string, std::string, std::string>> keys;
        for (const Reading& r : rs) keys.insert({r.bus, r.adr, r.time});
        return keys;
    };
    const auto published = keys_of(readings(local.messages()));
    EXPECT_TRUE(
        archive.wait_for([&](const Messages& ms) { return keys_of(readings(ms)) == published; },
                         std::chrono::seconds(30)))
        << published.size() << " published, " << keys_of(readings(archive.messages())).size()
        << " arrived";

    // Every cycle's line was published: two readings a cycle.
    for (const char* bus : {"hall-1", "hall-2"}) {
        size_t keys = 0;
        for (const auto& key : published) keys += std::get<0>(key) == bus;
        EXPECT_EQ(keys, 2 * cycles(bus)) << bus;
        EXPECT_GE(cycles(bus), 12u) << bus;
    }

    // Once per (bus, address, time): a copy the bridge sent again after the
    // break is the same reading, which a store keyed on these keeps once.
    // Each bus's readings come in the order they were taken.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> payload_of;
    std::map<std::string, std::string> last_time;
    for (const Reading& r : readings(archive.messages())) {
        const auto [it, first] = payload_of.emplace(std::tuple{r.bus, r.adr, r.time}, r.payload);
        if (!first) {
            EXPECT_EQ(it->second, r.payload);
            continue;
        }
        EXPECT_GE(r.time, last_time[r.bus]) << r.bus << " " << r.adr;
        last_time[r.bus] = r.time;
    }
}

} // namespace
} // namespace selvane::test
