#include "mqtt_broker.h"
#include "plant_test.h"

#include <modbus/modbus.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace selvane::test {
namespace {

class PlantStallTest : public PlantTest {};

void send_text(int fd, const std::string& text) {
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Every system at once, each held up on its side: a metrics client that
// never ends its request, Modbus clients that stop halfway through a
// request, send garbage or nothing, an InfluxDB reader (Telegraf) that
// reads nothing of a pipe of one page, and an MQTT broker, with Home
// Assistant's discovery, that hangs. Cycles keep coming at their pace,
// far beyond what the pipe holds, and the servers still answer others.
TEST_F(PlantStallTest, StalledClientsNeverDelayACycle) {
    MqttBroker broker(dir);
    ASSERT_TRUE(broker.start());
    MqttSubscriber sub(broker.port(), "homeassistant/#");
    ASSERT_TRUE(sub.subscribed());
    const int metrics = free_loopback_port(), modbus = free_loopback_port();
    ASSERT_EQ(mkfifo(path("influx.fifo").c_str(), 0600), 0);
    const int reader = open(path("influx.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t logger =
        spawn_logger({"--metrics", "127.0.0.1:" + std::to_string(metrics), "--modbus",
                      "127.0.0.1:" + std::to_string(modbus), "--format", "influx", "--mqtt",
                      broker.url("plant"), "--mqtt-discovery", "--mqtt-queue", "2"},
                     path("influx.fifo"));
    ASSERT_TRUE(eventually([&] { return csv_lines() >= 2; })) << text_of("err.txt");
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ASSERT_TRUE(sub.wait_for([](const std::vector<MqttMessage>& ms) { return ms.size() >= 3; }))
        << text_of("err.txt");
    broker.freeze();

    std::vector<int> stalled;
    auto connect_to = [&](int port) {
        const int fd = connect_to_loopback(port);
        EXPECT_GE(fd, 0);
        stalled.push_back(fd);
        return fd;
    };
    send_text(connect_to(metrics), "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    connect_to(metrics);
    send_text(connect_to(modbus), std::string("\x00\x01\x00", 3));
    send_text(connect_to(modbus), "GET / HTTP/1.0\r\n\r\n");
    connect_to(modbus);

    // 2 nodes' lines a cycle fill the pipe after about 16 cycles.
    EXPECT_TRUE(csv_grows(60)) << text_of("err.txt");
    const HttpReply scrape = http_request(metrics, "GET", "/metrics");
    EXPECT_EQ(scrape.status, 200);
    // The readings the hanging broker could not take are counted.
    EXPECT_NE(scrape.body.find("selvane_mqtt_dropped_total{bus=\"sim\"} "), std::string::npos);
    EXPECT_EQ(scrape.body.find("selvane_mqtt_dropped_total{bus=\"sim\"} 0\n"), std::string::npos)
        << scrape.body;
    modbus_t* plc = modbus_new_tcp("127.0.0.1", modbus);
    ASSERT_EQ(modbus_connect(plc), 0);
    uint16_t count = 0;
    EXPECT_EQ(modbus_read_input_registers(plc, 4800, 1, &count), 1) << modbus_strerror(errno);
    EXPECT_EQ(count, 2);
    modbus_close(plc);
    modbus_free(plc);

    // Once read, the lines flow again.
    std::string lines;
    EXPECT_TRUE(eventually([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) lines.append(buffer, n);
        return lines.size() > 8192;
    }));
    EXPECT_EQ(lines.rfind("selvane,bus=sim,adr=0788,", 0), 0u) << lines.substr(0, 200);
    broker.resume();
    EXPECT_EQ(terminate(logger), 0) << text_of("err.txt");
    for (int fd : stalled) close(fd);
    close(reader);
}

} // namespace
} // namespace selvane::test
