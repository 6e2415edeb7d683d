#include "app/publish/plant_metrics.h"
#include "plant_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace selvane::test {
namespace {

using namespace std::chrono_literals;

bool has_line(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

// Values in base units, absent when missing; what names each node; the
// health counts over several cycles.
TEST(PlantMetrics, CycleValuesAndHealth) {
    NodeRecord table[] = {node(0x0788, 0x0400, 5, "Office climate"),
                          node(0x0A21, 0x0600, 7, "Roof"), node(0x0A22, 0x0800, 9, "Roof wind"),
                          node(0xFFFF, -1)};
    table[3].user_rd_flag = 0;
    PlantMetrics metrics;
    EXPECT_EQ(metrics.text(), ""); // nothing before the first cycle

    const std::vector<NodeReading> first = {
        reading(0, table[0], TEMP_HUMID, {22.8631f, NAN}),
        reading(1, table[1], BARO, {1013.25f, 20.04f}),
        reading(2, table[2], WIND, {259, 31, 11, 52}, 1767272700000, true),
    };
    const auto start = std::chrono::system_clock::time_point(1767272700s);
    metrics.add_cycle({"line1", table, first, true, start, 1500ms}, {2, 7});
    std::string text = metrics.text();
    for (
        const char* line : {
            R"(selvane_temperature_celsius{bus="line1",adr="0788",value="0"} 22.8631)",
            R"(selvane_temperature_celsius{bus="line1",adr="0A21",value="1"} 20.04)",
            R"(selvane_pressure_pascals{bus="line1",adr="0A21",value="0"} 101325)",
            R"(selvane_node_info{bus="line1",adr="0788",type="1024",type_name="HYDRIX_NODE SHT",pos="5",descr="Office climate"} 1)",
            R"(selvane_node_info{bus="line1",adr="FFFF",type="",type_name="",pos="",descr=""} 1)",
            R"(selvane_up{bus="line1"} 1)",
            R"(selvane_last_cycle_timestamp_seconds{bus="line1"} 1767272700)",
            R"(selvane_cycle_duration_seconds{bus="line1"} 1.5)",
            R"(selvane_cycles_total{bus="line1"} 1)",
            R"(selvane_cycle_failures_total{bus="line1"} 0)",
            R"(selvane_node_errors_total{bus="line1",adr="0788"} 1)",
            R"(selvane_node_errors_total{bus="line1",adr="0A21"} 0)",
            R"(selvane_node_errors_total{bus="line1",adr="0A22"} 1)",
            R"(selvane_adapter_reconnects_total{bus="line1"} 2)",
            R"(selvane_mqtt_dropped_total{bus="line1"} 7)",
        })
        EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
    // The sensor error and the silent node's values are absent, not 0.
    EXPECT_EQ(text.find("selvane_relative_humidity_ratio"), std::string::npos) << text;
    EXPECT_EQ(text.find("selvane_wind"), std::string::npos) << text;

    // A failed cycle that reached only the first node replaces the set.
    const std::vector<NodeReading> second = {reading(0, table[0], TEMP_HUMID, {22.9f, 51.22f})};
    metrics.add_cycle({"line1", table, second, false, start + 60s, 2s}, {2, 7});
    text = metrics.text();
    for (const char* line : {
             R"(selvane_relative_humidity_ratio{bus="line1",adr="0788",value="1"} 0.5122)",
             R"(selvane_up{bus="line1"} 0)",
             R"(selvane_cycles_total{bus="line1"} 2)",
             R"(selvane_cycle_failures_total{bus="line1"} 1)",
             R"(selvane_node_errors_total{bus="line1",adr="0788"} 1)",
             R"(selvane_node_errors_total{bus="line1",adr="0A22"} 1)",
         })
        EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
    EXPECT_EQ(text.find("selvane_pressure_pascals"), std::string::npos) << text;
}

} // namespace
} // namespace selvane::test
