#include "plant_test.h"

#include <modbus/modbus.h>

#include <cmath>
#include <regex>

namespace selvane::test {
namespace {

// A PLC's side: a libmodbus client on the server's port.
class Plc {
  public:
    explicit Plc(int port, int unit = 1) {
        ctx_ = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx_, unit);
        modbus_set_response_timeout(ctx_, 2, 0);
        connected_ = modbus_connect(ctx_) == 0;
    }
    ~Plc() {
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
    bool connected() const { return connected_; }
    // The registers, or nothing and errno set.
    std::optional<std::vector<uint16_t>> read(int at, int count) {
        std::vector<uint16_t> regs(static_cast<size_t>(count));
        if (modbus_read_input_registers(ctx_, at, count, regs.data()) != count) return std::nullopt;
        return regs;
    }
    modbus_t* ctx() { return ctx_; }

  private:
    modbus_t* ctx_;
    bool connected_ = false;
};

struct Block {
    uint16_t adr, typ, status, n;
    uint32_t age;
    float value[4];
};

std::optional<Block> block(Plc& plc, int k) {
    const auto r = plc.read(100 * k, 18);
    if (!r) return std::nullopt;
    Block b{(*r)[0], (*r)[1], (*r)[2], (*r)[3], uint32_t{(*r)[4]} << 16 | (*r)[5], {}};
    for (int i = 0; i < 4; ++i) b.value[i] = modbus_get_float_abcd(r->data() + 10 + 2 * i);
    return b;
}

class ModbusTest : public PlantTest {};

TEST_F(ModbusTest, PlcsReadTheValuesMeasurePrinted) {
    const auto values = measured_values();
    const int port = free_loopback_port();
    spawn_logger({"--modbus", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(eventually([&] { return Plc(port).connected(); })) << text_of("err.txt");
    Plc plc(port);
    // The table holds 0788 and 1234, in address order; wait for a cycle.
    ASSERT_TRUE(eventually([&] {
        const auto count = plc.read(4800, 1);
        const auto b = block(plc, 1);
        return count && (*count)[0] == 2 && b && b->status == 0;
    }));
    const Block humid = *block(plc, 0), temp = *block(plc, 1);
    EXPECT_EQ(humid.adr, 0x0788);
    EXPECT_EQ(humid.typ, 0x0400);
    EXPECT_EQ(humid.status, 1); // the humidity word was an error
    EXPECT_EQ(humid.n, 2);
    EXPECT_EQ(humid.value[0], values.at("0788")[0].get<float>());
    EXPECT_TRUE(std::isnan(humid.value[1]));
    EXPECT_EQ(temp.adr, 0x1234);
    EXPECT_EQ(temp.typ, 0x0100);
    EXPECT_EQ(temp.n, 1);
    EXPECT_LT(temp.age, 60u); // seconds of the logger's (virtual) time
    EXPECT_EQ(temp.value[0], values.at("1234")[0].get<float>());
    EXPECT_TRUE(std::isnan(temp.value[1]));

    // mbpoll, as a technician checks a PLC's register read: 1234's first
    // value, a float at 110 in the PLC's word order (high word first).
    const std::string p = std::to_string(port);
    EXPECT_EQ(run_program({"/usr/bin/mbpoll", "-m", "tcp", "-p", p, "-a", "1", "-t", "3:float",
                           "-B", "-0", "-r", "110", "-c", "1", "-1", "127.0.0.1"},
                          path("mbpoll.txt")),
              0);
    std::smatch printed;
    const std::string out = text_of("mbpoll.txt");
    ASSERT_TRUE(std::regex_search(out, printed, std::regex(R"(\[110\]:\s+(\S+))"))) << out;
    EXPECT_NEAR(std::stod(printed[1]), values.at("1234")[0].get<double>(), 1e-4);

    // Read-only, and only for its unit.
    EXPECT_EQ(modbus_write_register(plc.ctx(), 0, 1), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    uint16_t regs[2];
    EXPECT_EQ(modbus_read_registers(plc.ctx(), 0, 2, regs), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_FALSE(plc.read(4800, 2));
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_NE(run_program({"/usr/bin/mbpoll", "-m", "tcp", "-p", p, "-a", "1", "-0", "-r", "0",
                           "-1", "127.0.0.1", "7"},
                          path("mbpoll-write.txt")),
              0);
    EXPECT_NE(text_of("mbpoll-write.txt").find("Illegal function"), std::string::npos)
        << text_of("mbpoll-write.txt");
    Plc tcp_default(port, MODBUS_TCP_SLAVE);
    EXPECT_TRUE(tcp_default.read(4800, 1));
    Plc other_unit(port, 2);
    EXPECT_FALSE(other_unit.read(4800, 1));
    EXPECT_EQ(errno, EMBXGTAR);
}

} // namespace
} // namespace selvane::test
