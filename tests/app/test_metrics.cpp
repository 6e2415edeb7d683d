#include "plant_test.h"

#include <regex>
#include <unistd.h>

namespace selvane::test {
namespace {

class MetricsTest : public PlantTest {};

// What a scrape of the logger gives, once a cycle has run; promtool's
// check of it, as a plant's CI would run it.
std::string scrape_after_a_cycle(int port) {
    std::string body;
    eventually([&] {
        body = http_request(port, "GET", "/metrics").body;
        return body.find("selvane_cycles_total") != std::string::npos;
    });
    return body;
}

TEST_F(MetricsTest, PrometheusScrapesTheRunningLogger) {
    const auto values = measured_values();
    ASSERT_EQ(values.at("1234"), nlohmann::json::parse("[9.631355]"));
    const int port = free_loopback_port();
    spawn_logger({"--metrics", "127.0.0.1:" + std::to_string(port)});
    const std::string body = scrape_after_a_cycle(port);
    ASSERT_NE(body.find("selvane_cycles_total"), std::string::npos) << text_of("err.txt");
    std::ofstream(path("metrics.txt")) << body;
    EXPECT_EQ(run_program({"/usr/bin/promtool", "check", "metrics"}, path("promtool.txt"),
                          path("metrics.txt")),
              0)
        << text_of("promtool.txt") << body;

    PrometheusServer prometheus(dir, port);
    ASSERT_TRUE(prometheus.start()) << text_of("prometheus/prometheus.log");
    nlohmann::json samples;
    ASSERT_TRUE(eventually([&] {
        samples = prometheus.query("selvane_temperature_celsius");
        return samples.is_array() && samples.size() == 2;
    })) << samples;
    std::map<std::string, double> by_adr;
    for (const auto& s : samples) {
        EXPECT_EQ(s["metric"]["bus"], "sim");
        EXPECT_EQ(s["metric"]["value"], "0");
        by_adr[s["metric"]["adr"]] = std::stod(s["value"][1].get<std::string>());
    }
    EXPECT_EQ(by_adr.at("1234"), values.at("1234")[0].get<double>());
    EXPECT_EQ(by_adr.at("0788"), values.at("0788")[0].get<double>());
    // The humidity the sensor could not measure is absent, not 0.
    EXPECT_EQ(prometheus.query("selvane_relative_humidity_ratio"), nlohmann::json::array());
    const auto info = prometheus.query("selvane_node_info{adr=\"1234\"}");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]["metric"]["type_name"], "CaloraEX (old) V1.0");
    EXPECT_EQ(info[0]["metric"]["descr"], "Tank");
    EXPECT_EQ(prometheus.query("selvane_up")[0]["value"][1], "1");
}

// node_exporter's textfile collector reads the same, written whole after
// every cycle.
TEST_F(MetricsTest, TextfileHoldsTheLastCycle) {
    std::filesystem::create_directories(dir / "textfile");
    auto r = run({"--metrics-textfile", path("textfile"), "-e", "scan", "-e",
                  "log " + path("x.csv") + " 5 2"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir / "textfile"))
        files.push_back(f.path().filename().string());
    ASSERT_EQ(files, std::vector<std::string>{"selvane-sim.prom"}); // no temporary file left
    const std::string text = text_of("textfile/selvane-sim.prom");
    EXPECT_NE(text.find("\nselvane_cycles_total{bus=\"sim\"} 2\n"), std::string::npos) << text;
    std::smatch value;
    ASSERT_TRUE(std::regex_search(
        text, value,
        std::regex(R"(\nselvane_temperature_celsius\{bus="sim",adr="1234",value="0"\} (\S+)\n)")))
        << text;
    EXPECT_EQ(std::stod(value[1]), 9.631355);
    EXPECT_EQ(run_program({"/usr/bin/promtool", "check", "metrics"}, path("promtool.txt"),
                          path("textfile/selvane-sim.prom")),
              0)
        << text_of("promtool.txt");
}

// Options that cannot work are refused before the bus is touched, and a
// port that is taken before logging starts.
TEST_F(MetricsTest, UnusableAddressesAreUsageErrors) {
    const int taken = free_loopback_port();
    const int holder = listen_on_loopback(taken);
    ASSERT_GE(holder, 0);
    const std::string in_use = "127.0.0.1:" + std::to_string(taken);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--metrics", "127.0.0.1"}, "--metrics: '127.0.0.1' is not HOST:PORT"},
        {{"--metrics", "127.0.0.1:0"}, "--metrics: the port of '127.0.0.1:0' is not 1 to 65535"},
        {{"--metrics", "::1:9100"}, "--metrics: '::1:9100' is not HOST:PORT"},
        {{"--modbus", "host.invalid:502"}, "--modbus: cannot find the host 'host.invalid'"},
        {{"--modbus-unit", "0"}, "--modbus-unit"},
        {{"--metrics-textfile", path("none")},
         "--metrics-textfile: '" + path("none") + "' is not a folder"},
        {{"--metrics", in_use}, "Metrics: cannot listen on " + in_use + ": Address already in use"},
        {{"--modbus", in_use}, "Modbus: cannot listen on " + in_use + ": Address already in use"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (const char* e : {"-e", "scan", "-e", "measure all"}) args.push_back(e);
        const auto r = run(args);
        EXPECT_EQ(r.status, cli::EXIT_USAGE) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("measure all:"), std::string::npos) << r.out;
    }
    close(holder);
}

} // namespace
} // namespace selvane::test
