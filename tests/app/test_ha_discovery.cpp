#include "cli_process.h"
#include "cli_run.h"
#include "mqtt_broker.h"
#include "plant_servers.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace selvane::test {
namespace {

using Messages = std::vector<MqttMessage>;
using nlohmann::json;

size_t configs_in(const Messages& ms, bool with_payload = true) {
    return static_cast<size_t>(std::count_if(ms.begin(), ms.end(), [&](const MqttMessage& m) {
        return m.topic.ends_with("/config") && m.payload.empty() != with_payload;
    }));
}

class HaDiscoveryTest : public CliRunTest {
  protected:
    HaDiscoveryTest() : broker(dir) {
        std::filesystem::copy_file(SELVANE_SOURCE_DIR "/examples/demo-bus.json", path("bus.json"));
    }
    void SetUp() override { ASSERT_TRUE(broker.start()); }
    ~HaDiscoveryTest() override {
        if (logger > 0) terminate(logger);
    }

    // The retained configs on the broker now, by topic, as Home Assistant
    // finds them when it starts.
    std::map<std::string, MqttMessage> retained_configs(size_t expected) {
        MqttSubscriber late(broker.port(), "homeassistant/#");
        late.wait_for([&](const Messages& ms) { return configs_in(ms) >= expected; },
                      std::chrono::seconds(5));
        std::map<std::string, MqttMessage> configs;
        for (const MqttMessage& m : late.messages())
            if (m.topic.ends_with("/config")) configs[m.topic] = m;
        return configs;
    }

    MqttBroker broker;
    pid_t logger = -1;
};

json expected(const std::string& adr, int i, const std::string& name, const char* unit,
              const char* device_class, const char* state_class, const std::string& device,
              const std::string& model) {
    const std::string id = "selvane_sim_" + adr;
    json c = {{"name", name},
              {"unique_id", id + "_" + std::to_string(i)},
              {"state_topic", "plant/sim/" + adr},
              {"value_template", "{{ value_json['values'][" + std::to_string(i) + "] }}"}};
    if (unit) c["unit_of_measurement"] = unit;
    if (device_class) c["device_class"] = device_class;
    c["state_class"] = state_class;
    c["availability_topic"] = "plant/sim/status";
    c["device"] = {{"identifiers", {id}},
                   {"name", device},
                   {"model", model},
                   {"manufacturer", "Tarn bus"},
                   {"sw_version", SELVANE_VERSION}};
    return c;
}

// One retained config per value of the demo bus's 13 nodes with values
// (none for the new node at FFFF), every key as Home Assistant reads it.
TEST_F(HaDiscoveryTest, RetainedConfigForEveryValue) {
    auto r =
        run({"--mqtt", broker.url("plant"), "--mqtt-discovery", "-e", "scan", "-e", "measure all"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    const auto configs = retained_configs(28);
    EXPECT_EQ(configs.size(), 28u);
    for (const auto& [topic, m] : configs) {
        EXPECT_TRUE(m.retain) << topic;
        EXPECT_EQ(m.qos, 1) << topic;
        EXPECT_EQ(topic.find("FFFF"), std::string::npos);
    }
    const json table[] = {
        expected("0131", 0, "Temperature", "\u00b0C", "temperature", "measurement", "Hall ambient",
                 "CaloraEX (old) V1.0"),
        expected("0132", 1, "Temperature (oC_HK)", "\u00b0C", "temperature", "measurement",
                 "K\u00fchlraum 2", "CaloraEX (old) V1.1"),
        expected("0788", 1, "Humidity", "%", "humidity", "measurement", "Office climate",
                 "HYDRIX_NODE SHT"),
        expected("0A21", 0, "Pressure", "mbar", "atmospheric_pressure", "measurement",
                 "Roof barometer", "Aerolo_Temp(Meas)"),
        expected("0B04", 0, "Pressure", "bar", "pressure", "measurement", "Pump pressure",
                 "Dromik-Cell"),
        expected("0612", 0, "Count", nullptr, nullptr, "total_increasing", "Water meter",
                 "Tallix_16"),
        expected("0613", 1, "Count (Delta)", nullptr, nullptr, "measurement", "Gas meter pulses",
                 "Tallix_32(Multi)"),
        expected("0A22", 0, "Wind direction", "\u00b0", nullptr, "measurement", "Roof wind",
                 "Zephon V1.0"),
        expected("0A22", 2, "Wind speed (MinSpeed)", "m/s", "wind_speed", "measurement",
                 "Roof wind", "Zephon V1.0"),
    };
    for (const json& want : table) {
        const std::string topic =
            "homeassistant/sensor/" + want["unique_id"].get<std::string>() + "/config";
        ASSERT_TRUE(configs.count(topic)) << topic;
        EXPECT_EQ(json::parse(configs.at(topic).payload), want) << topic;
    }
}

// Home Assistant that comes back gets the configs again; the next run on a
// bus without two of the nodes removes theirs, left retained by the first.
TEST_F(HaDiscoveryTest, PublishedAgainWhenHomeAssistantIsBackAndRemovedWhenNodesLeave) {
    MqttSubscriber sub(broker.port(), "ha/sensor/#");
    ASSERT_TRUE(sub.subscribed());
    logger = spawn_program({SELVANE_CLI_PATH, "--adapter=sim:" + path("bus.json"), "--pace", "0.01",
                            "--mqtt", broker.url("plant"), "--mqtt-discovery", "ha", "-e", "scan",
                            "-e", "log " + path("x.csv") + " 5 0"},
                           path("err.txt"));
    ASSERT_TRUE(sub.wait_for([](const Messages& ms) { return configs_in(ms) >= 28; }))
        << file_text(path("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // later cycles send nothing again
    EXPECT_EQ(configs_in(sub.messages()), 28u);
    EXPECT_EQ(run_program({"/usr/bin/mosquitto_pub", "-p", std::to_string(broker.port()), "-t",
                           "ha/status", "-m", "online"},
                          path("pub.txt")),
              0);
    EXPECT_TRUE(sub.wait_for([](const Messages& ms) { return configs_in(ms) >= 56; }));
    EXPECT_EQ(terminate(logger), 0);
    logger = -1;

    // 0788 (2 values) and 0A22 (4 values) are gone from the bus.
    auto bus = json::parse(file_text(path("bus.json")));
    auto& nodes = bus["nodes"];
    nodes.erase(
        std::remove_if(nodes.begin(), nodes.end(),
                       [](const json& n) { return n["adr"] == "0788" || n["adr"] == "0A22"; }),
        nodes.end());
    std::ofstream(path("bus.json")) << bus.dump();
    auto r = run({"--mqtt", broker.url("plant"), "--mqtt-discovery", "ha", "-e", "scan", "-e",
                  "measure all"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    EXPECT_TRUE(sub.wait_for([](const Messages& ms) { return configs_in(ms, false) >= 6; }));
    MqttSubscriber late(broker.port(), "ha/sensor/#");
    late.wait_for([](const Messages& ms) { return configs_in(ms) >= 22; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Messages left = late.messages();
    EXPECT_EQ(configs_in(left), 22u);
    for (const MqttMessage& m : left) {
        EXPECT_EQ(m.topic.find("_0788_"), std::string::npos) << m.topic;
        EXPECT_EQ(m.topic.find("_0A22_"), std::string::npos) << m.topic;
    }
}

TEST_F(HaDiscoveryTest, DiscoveryNeedsMqttAndATopicPrefix) {
    EXPECT_EQ(run({"--mqtt-discovery", "-e", "scan"}).status, cli::EXIT_USAGE);
    for (const char* prefix : {"ha/#", "/ha", "ha/", "h+a"}) {
        const auto r =
            run({"--mqtt", broker.url("plant"), "--mqtt-discovery", prefix, "-e", "scan"});
        EXPECT_EQ(r.status, cli::EXIT_USAGE) << prefix;
        EXPECT_NE(r.err.find("--mqtt-discovery: '" + std::string(prefix) + "' is no topic prefix"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
} // namespace selvane::test
