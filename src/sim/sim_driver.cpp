#include "sim/sim_driver.h"

#include "link/auto_reset_event.h"
#include "link/clock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace selvane::sim {

SimDriver::SimDriver(const SimBusConfig& config)
    : adapters_(config.adapters), bus_(config), unplugged_ms_(config.unplugged_ms) {
    settings_.latency_ms = config.latency_ms;
    for (const auto& fault : config.fail) fail(fault.op, fault.call);
}

void SimDriver::fail(std::string_view op, int call) {
    auto known = driver_op_named(op);
    if (!known) throw std::invalid_argument("unknown driver operation " + std::string(op));
    if (call < 0) throw std::invalid_argument("negative call number");
    std::lock_guard lock(mutex_);
    faults_.add(*known, call);
}

void SimDriver::heal() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

SimAdapterSettings SimDriver::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::vector<LineChange> SimDriver::line_changes() const {
    std::lock_guard lock(mutex_);
    return line_changes_;
}

void SimDriver::unplug() {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    handle_ = nullptr;
    settings_.open = false;
    received_.clear();
}

void SimDriver::plug_in() {
    std::lock_guard lock(mutex_);
    plugged_ = true;
}

void SimDriver::follow_plug_schedule() {
    if (unplugged_ms_.empty()) return;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().elapsed()).count();
    bool out = false;
    for (const auto& [from, to] : unplugged_ms_) out = out || (now >= from && now < to);
    if (out && plugged_) {
        handle_ = nullptr;
        settings_.open = false;
        received_.clear();
    }
    plugged_ = !out;
}

FT_STATUS SimDriver::enter(DriverOp op, FT_HANDLE h) {
    follow_plug_schedule();
    if (faults_.next_call_fails(op)) return FT_IO_ERROR;
    if (!plugged_) return FT_DEVICE_NOT_FOUND;
    if (h == nullptr || h != handle_) return FT_INVALID_HANDLE;
    return FT_OK;
}

FT_STATUS SimDriver::FT_ListDevices(void* arg1, void* arg2, uint32_t flags) {
    std::lock_guard lock(mutex_);
    follow_plug_schedule();
    if (faults_.next_call_fails(DriverOp::ListDevices)) return FT_IO_ERROR;
    const size_t listed = plugged_ ? adapters_.size() : 0;
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (!arg1) return FT_INVALID_PARAMETER;
        *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(listed);
        return FT_OK;
    }
    if (flags != (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) || !arg2) return FT_INVALID_PARAMETER;
    auto index = reinterpret_cast<uintptr_t>(arg1);
    if (index >= listed) return FT_DEVICE_NOT_FOUND;
    char* out = static_cast<char*>(arg2);
    size_t n = std::min(adapters_[index].size(), static_cast<size_t>(FT_DESC_SIZE - 1));
    std::memcpy(out, adapters_[index].data(), n);
    out[n] = '\0';
    return FT_OK;
}

FT_STATUS SimDriver::FT_OpenEx(const char* arg, uint32_t flags, FT_HANDLE* handle) {
    std::lock_guard lock(mutex_);
    follow_plug_schedule();
    if (faults_.next_call_fails(DriverOp::OpenEx)) return FT_IO_ERROR;
    if (flags != FT_OPEN_BY_DESCRIPTION || !arg || !handle) return FT_INVALID_PARAMETER;
    if (!plugged_) return FT_DEVICE_NOT_FOUND;
    // The driver matches the description as it lists it.
    auto it = std::find_if(adapters_.begin(), adapters_.end(), [&](const std::string& d) {
        return d.substr(0, FT_DESC_SIZE - 1) == arg;
    });
    if (it == adapters_.end()) return FT_DEVICE_NOT_FOUND;
    if (handle_) return FT_DEVICE_NOT_OPENED; // one adapter at a time, as the bus is one
    handle_ = reinterpret_cast<FT_HANDLE>(0x5e1000 + ++opens_);
    *handle = handle_;
    settings_.open = true;
    settings_.description = arg;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetBaudRate(FT_HANDLE h, uint32_t baud) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetBaudRate, h);
    if (status == FT_OK) settings_.baud = baud;
    return status;
}

FT_STATUS SimDriver::FT_SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop_bits,
                                               uint8_t parity) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetDataCharacteristics, h);
    if (status != FT_OK) return status;
    settings_.data_bits = bits;
    settings_.stop_bits = stop_bits;
    settings_.parity = parity;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetTimeouts, h);
    if (status != FT_OK) return status;
    settings_.read_timeout_ms = read_ms;
    settings_.write_timeout_ms = write_ms;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetFlowControl(FT_HANDLE h, uint16_t mode, uint8_t xon, uint8_t xoff) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetFlowControl, h);
    if (status != FT_OK) return status;
    settings_.flow_control = mode;
    settings_.xon = xon;
    settings_.xoff = xoff;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetEventNotification(FT_HANDLE h, uint32_t mask, AutoResetEvent* event) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetEventNotification, h);
    if (status != FT_OK) return status;
    settings_.event_mask = mask;
    event_ = event;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetLatencyTimer, h);
    if (status == FT_OK) settings_.latency_ms = ms;
    return status;
}

FT_STATUS SimDriver::FT_GetLatencyTimer(FT_HANDLE h, uint8_t* ms) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::GetLatencyTimer, h);
    if (status != FT_OK) return status;
    if (!ms) return FT_INVALID_PARAMETER;
    *ms = settings_.latency_ms;
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetUSBParameters(FT_HANDLE h, uint32_t in_size, uint32_t out_size) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::SetUSBParameters, h);
    if (status != FT_OK) return status;
    settings_.usb_in_size = in_size;
    settings_.usb_out_size = out_size;
    return FT_OK;
}

FT_STATUS SimDriver::FT_Purge(FT_HANDLE h, uint32_t mask) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::Purge, h);
    if (status != FT_OK) return status;
    // Characters go out as they are written, so there is never a transmit
    // queue to purge.
    if (mask & FT_PURGE_RX) received_.clear();
    return FT_OK;
}

FT_STATUS SimDriver::FT_GetStatus(FT_HANDLE h, uint32_t* rx_waiting, uint32_t* tx_waiting,
                                  uint32_t* event_status) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::GetStatus, h);
    if (status != FT_OK) return status;
    if (!rx_waiting || !tx_waiting || !event_status) return FT_INVALID_PARAMETER;
    *rx_waiting = static_cast<uint32_t>(received_.size());
    *tx_waiting = 0;
    *event_status = 0;
    return FT_OK;
}

FT_STATUS SimDriver::FT_Read(FT_HANDLE h, uint8_t* buf, uint32_t count, uint32_t* returned) {
    std::lock_guard lock(mutex_);
    if (returned) *returned = 0;
    FT_STATUS status = enter(DriverOp::Read, h);
    if (status != FT_OK) return status;
    if (!returned || (!buf && count > 0)) return FT_INVALID_PARAMETER;
    uint32_t n = std::min(count, static_cast<uint32_t>(received_.size()));
    std::copy_n(received_.begin(), n, buf);
    received_.erase(received_.begin(), received_.begin() + n);
    *returned = n;
    return FT_OK;
}

FT_STATUS SimDriver::FT_Write(FT_HANDLE h, const uint8_t* buf, uint32_t count, uint32_t* written) {
    {
        std::lock_guard lock(mutex_);
        if (written) *written = 0;
        FT_STATUS status = enter(DriverOp::Write, h);
        if (status != FT_OK) return status;
        if (!written || (!buf && count > 0)) return FT_INVALID_PARAMETER;
    }
    bool echoed = false;
    for (uint32_t i = 0; i < count; ++i) echoed = exchange_one(h, buf[i]) || echoed;
    AutoResetEvent* notify = nullptr;
    {
        std::lock_guard lock(mutex_);
        *written = count;
        if (echoed && (settings_.event_mask & FT_EVENT_RXCHAR)) notify = event_;
    }
    // Signalled once per write, after the last echo, while the writer still
    // runs: the virtual clock relies on events never arriving during a wait.
    if (notify) notify->signal();
    return FT_OK;
}

bool SimDriver::exchange_one(FT_HANDLE h, uint8_t sent) {
    // The character takes its time on the wire before its echo is complete;
    // the lock is not held meanwhile, so readers of the record never wait
    // for a paced clock.
    clock().sleep(SIM_CHAR_TIME);
    std::lock_guard lock(mutex_);
    if (h != handle_) return false;
    auto echo = bus_.exchange(sent);
    if (echo) received_.push_back(*echo);
    return echo.has_value();
}

FT_STATUS SimDriver::set_modem_line(DriverOp op, FT_HANDLE h, ModemLine line, bool asserted) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(op, h);
    if (status != FT_OK) return status;
    (line == ModemLine::Rts ? settings_.rts : settings_.dtr) = asserted;
    line_changes_.push_back({clock().elapsed(), line, asserted});
    return FT_OK;
}

FT_STATUS SimDriver::FT_SetRts(FT_HANDLE h) {
    return set_modem_line(DriverOp::SetRts, h, ModemLine::Rts, true);
}

FT_STATUS SimDriver::FT_ClrRts(FT_HANDLE h) {
    return set_modem_line(DriverOp::ClrRts, h, ModemLine::Rts, false);
}

FT_STATUS SimDriver::FT_SetDtr(FT_HANDLE h) {
    return set_modem_line(DriverOp::SetDtr, h, ModemLine::Dtr, true);
}

FT_STATUS SimDriver::FT_ClrDtr(FT_HANDLE h) {
    return set_modem_line(DriverOp::ClrDtr, h, ModemLine::Dtr, false);
}

FT_STATUS SimDriver::FT_Close(FT_HANDLE h) {
    std::lock_guard lock(mutex_);
    FT_STATUS status = enter(DriverOp::Close, h);
    if (status != FT_OK) return status;
    handle_ = nullptr;
    event_ = nullptr;
    received_.clear();
    settings_.open = false;
    return FT_OK;
}

} // namespace selvane::sim
