#pragma once

// The simulated bus adapter: a driver backend for the link that lists and
// opens configured adapters, hands every written character to the simulated
// bus, queues the echoes and records how it was set up, for the program's
// simulation mode and for tests.

#include "link/ftdi_drv.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_faults.h"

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

enum class ModemLine { Rts, Dtr };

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
    std::string description; // of the adapter opened last
    uint32_t baud = 0;
    uint8_t data_bits = 0;
    uint8_t stop_bits = 0;
    uint8_t parity = 0;
    uint32_t read_timeout_ms = 0;
    uint32_t write_timeout_ms = 0;
    uint16_t flow_control = 0;
    uint8_t xon = 0;
    uint8_t xoff = 0;
    uint32_t usb_in_size = 0;
    uint32_t usb_out_size = 0;
    uint32_t event_mask = 0;
    uint8_t latency_ms = 0;
    bool rts = false; // asserted
    bool dtr = false;
};

class SimDriver final : public FtdiDriver {
  public:
    // Throws std::invalid_argument for an unknown fail operation or a node
    // whose fields do not fit it.
    explicit SimDriver(const SimBusConfig& config = SimBusConfig{});

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) override;
    FT_STATUS FT_OpenEx(const char* arg, uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop_bits,
                                        uint8_t parity) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE h, uint16_t mode, uint8_t xon, uint8_t xoff) override;
    FT_STATUS FT_SetEventNotification(FT_HANDLE h, uint32_t mask, AutoResetEvent* event) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms) override;
    FT_STATUS FT_GetLatencyTimer(FT_HANDLE h, uint8_t* ms) override;
    FT_STATUS FT_SetUSBParameters(FT_HANDLE h, uint32_t in_size, uint32_t out_size) override;
    FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask) override;
    FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t* rx_waiting, uint32_t* tx_waiting,
                           uint32_t* event_status) override;
    FT_STATUS FT_Read(FT_HANDLE h, uint8_t* buf, uint32_t count, uint32_t* returned) override;
    FT_STATUS FT_Write(FT_HANDLE h, const uint8_t* buf, uint32_t count, uint32_t* written) override;
    FT_STATUS FT_SetRts(FT_HANDLE h) override;
    FT_STATUS FT_ClrRts(FT_HANDLE h) override;
    FT_STATUS FT_SetDtr(FT_HANDLE h) override;
    FT_STATUS FT_ClrDtr(FT_HANDLE h) override;
    FT_STATUS FT_Close(FT_HANDLE h) override;

    // Makes calls of the named operation ("FT_Write") fail with FT_IO_ERROR:
    // every call when call is 0, else only its call-th call counted from the
    // driver's creation. Throws std::invalid_argument for an unknown name.
    void fail(std::string_view op, int call = 0);
    // Every operation works again.
    void heal();

    // The adapter leaves the USB: it is no longer listed or opened, and its
    // open handle is dead for good. plug_in brings it back, closed.
    void unplug();
    void plug_in();

    SimAdapterSettings settings() const;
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
    // Counts the call; FT_IO_ERROR when it is to fail, else FT_INVALID_HANDLE
    // for anything but the open adapter's handle, else FT_OK.
    FT_STATUS enter(DriverOp op, FT_HANDLE h);
    FT_STATUS set_modem_line(DriverOp op, FT_HANDLE h, ModemLine line, bool asserted);
    bool exchange_one(FT_HANDLE h, uint8_t sent);

    // Guards every member below: the link's thread drives the adapter while
    // a test or the program's window reads what was recorded.
    mutable std::mutex mutex_;
    std::vector<std::string> adapters_;
    SimBus bus_;
    FaultPlan faults_;
    SimAdapterSettings settings_;
    FT_HANDLE handle_ = nullptr; // of the open adapter; null while closed
    uintptr_t opens_ = 0;        // makes every open hand out a new handle
    AutoResetEvent* event_ = nullptr;
    std::deque<uint8_t> received_;
    std::vector<LineChange> line_changes_;
    std::vector<std::pair<int64_t, int64_t>> unplugged_ms_;
    bool plugged_ = true;
};

} // namespace selvane::sim
