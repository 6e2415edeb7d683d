#pragma once

// The simulated bus adapter: a port backend for the link that lists and
// opens configured adapters, hands every written character to the simulated
// bus, queues the echoes and records how it was set up, for the program's
// simulation mode and for tests. Its fault points keep the names of the
// vendor driver's calls (sim_faults.h), so bus files written for them work.

#include "link/port.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_faults.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvane::sim {

// One character on the UART: start bit, 8 data bits and stop bit at 9600 baud.
constexpr std::chrono::nanoseconds SIM_CHAR_TIME{1041667};
// The modem line changes a driver keeps, the latest ones: a trigger makes four.
constexpr size_t SIM_LINE_CHANGES_KEPT = 64;

using selvane::ModemLine;

struct LineChange {
    std::chrono::nanoseconds at; // process clock time of the call
    ModemLine line;
    bool asserted;
    bool operator==(const LineChange&) const = default;
};

// What the adapter was set to; zero where nothing was set yet, except the
// latency timer, which the chip always holds. Kept after the adapter is closed.
struct SimAdapterSettings {
    bool open = false;
    AdapterInfo adapter; // the adapter opened last
    uint32_t baud = 0;
    uint8_t data_bits = 0;
    StopBits stop_bits = StopBits::One;
    Parity parity = Parity::None;
    uint32_t read_timeout_ms = 0;
    uint32_t write_timeout_ms = 0;
    FlowControl flow_control = FlowControl::None;
    uint8_t xon = 0;
    uint8_t xoff = 0;
    uint32_t usb_in_size = 0;
    uint32_t usb_out_size = 0;
    uint8_t latency_ms = 0;
    bool rts = false; // asserted
    bool dtr = false;
};

class SimDriver final : public Port {
  public:
    // Throws std::invalid_argument for an unknown fail operation or a node
    // whose fields do not fit it.
    explicit SimDriver(const SimBusConfig& config = SimBusConfig{});

    PortStatus list(std::vector<AdapterInfo>& adapters) override;
    PortStatus open(const AdapterKey& key, AdapterInfo& opened) override;
    PortStatus close() override;
    PortStatus configure(const LineParameter& parameter) override;
    PortStatus latency(uint8_t& ms) override;
    PortStatus set_modem_line(ModemLine line, bool asserted) override;
    PortStatus write(const uint8_t* bytes, size_t count, size_t& written) override;
    PortStatus read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                    size_t& got) override;
    PortStatus waiting(size_t& count) override;
    PortStatus purge() override;

    // Makes calls of the named operation ("FT_Write") fail: every call when
    // call is 0, else only its call-th call counted from the driver's
    // creation. Throws std::invalid_argument for an unknown name.
    void fail(std::string_view op, int call = 0);
    // Every operation works again.
    void heal();

    // The adapter leaves the USB: it is no longer listed or opened, and the
    // adapter the link held stays closed. plug_in brings it back, closed.
    void unplug();
    void plug_in();

    SimAdapterSettings settings() const;
    // The latest modem line changes, oldest first (at most SIM_LINE_CHANGES_KEPT).
    std::vector<LineChange> line_changes() const;

    // Runs f with the bus under the driver's lock: to look at the nodes or to
    // change the line while the link may be using it.
    template <class F> decltype(auto) with_bus(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(bus_);
    }

  private:
    // Follows the unplugged spans of the configuration on the process clock.
    void follow_plug_schedule();
    // Counts a call at fault point op: Failed when it is to fail, NotFound
    // while unplugged, NotOpen without an open adapter, else Ok.
    PortStatus enter(DriverOp op);
    PortStatus apply(const LineParameter& parameter);
    PortStatus take_received(uint8_t* bytes, size_t max, size_t& got);
    void forget_open();

    // Guards every member below: the link's thread drives the adapter while
    // a test or the program's window reads what was recorded.
    mutable std::mutex mutex_;
    std::vector<AdapterInfo> adapters_;
    SimBus bus_;
    FaultPlan faults_;
    SimAdapterSettings settings_;
    std::deque<uint8_t> received_;
    std::array<LineChange, SIM_LINE_CHANGES_KEPT> line_changes_{};
    size_t line_change_count_ = 0; // ever recorded; the latest are kept
    std::vector<std::pair<int64_t, int64_t>> unplugged_ms_;
    bool plugged_ = true;
};

} // namespace selvane::sim
