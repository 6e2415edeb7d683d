#include "sim/sim_driver.h"

#include "link/clock.h"

#include <algorithm>
#include <stdexcept>

namespace selvane::sim {

namespace {

// A description as the vendor's driver reports it: at most 63 characters.
std::string listed(const std::string& description) {
    return description.substr(0, 63);
}

} // namespace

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
    const size_t kept = std::min(line_change_count_, SIM_LINE_CHANGES_KEPT);
    std::vector<LineChange> changes;
    changes.reserve(kept);
    for (size_t i = line_change_count_ - kept; i < line_change_count_; ++i)
        changes.push_back(line_changes_[i % SIM_LINE_CHANGES_KEPT]);
    return changes;
}

void SimDriver::forget_open() {
    settings_.open = false;
    received_.clear();
}

void SimDriver::unplug() {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    forget_open();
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
    if (out && plugged_) forget_open();
    plugged_ = !out;
}

PortStatus SimDriver::enter(DriverOp op) {
    follow_plug_schedule();
    if (faults_.next_call_fails(op)) return PortStatus::Failed;
    if (!plugged_) return PortStatus::NotFound;
    if (!settings_.open) return PortStatus::NotOpen;
    return PortStatus::Ok;
}

PortStatus SimDriver::list(std::vector<AdapterInfo>& adapters) {
    std::lock_guard lock(mutex_);
    adapters.clear();
    follow_plug_schedule();
    // The vendor's driver is asked for the number of adapters, then for each
    // one's description; the fault points count those calls.
    if (faults_.next_call_fails(DriverOp::ListDevices)) return PortStatus::Failed;
    if (!plugged_) return PortStatus::Ok;
    for (const AdapterInfo& adapter : adapters_) {
        if (faults_.next_call_fails(DriverOp::ListDevices)) continue;
        adapters.push_back({listed(adapter.description), adapter.serial, adapter.path});
    }
    return PortStatus::Ok;
}

PortStatus SimDriver::open(const AdapterKey& key, AdapterInfo& opened) {
    std::lock_guard lock(mutex_);
    follow_plug_schedule();
    if (faults_.next_call_fails(DriverOp::OpenEx)) return PortStatus::Failed;
    if (!plugged_) return PortStatus::NotFound;
    auto it = std::find_if(adapters_.begin(), adapters_.end(), [&](const AdapterInfo& a) {
        const std::string& value = adapter_field(a, key.field);
        return (key.field == AdapterKey::Field::Description ? listed(value) : value) == key.value;
    });
    if (it == adapters_.end()) return PortStatus::NotFound;
    if (settings_.open) return PortStatus::InUse; // one adapter at a time, as the bus is one
    settings_.open = true;
    settings_.adapter = opened = {listed(it->description), it->serial, it->path};
    received_.clear();
    return PortStatus::Ok;
}

PortStatus SimDriver::close() {
    std::lock_guard lock(mutex_);
    PortStatus status = enter(DriverOp::Close);
    if (status == PortStatus::Ok) forget_open();
    return status;
}

PortStatus SimDriver::apply(const LineParameter& parameter) {
    SimAdapterSettings& s = settings_;
    // Each parameter passes its own fault point and is kept when it is set.
    auto pass = [this](DriverOp op, auto&& keep) {
        PortStatus status = enter(op);
        if (status == PortStatus::Ok) keep();
        return status;
    };
    struct Visit {
        decltype(pass)& set;
        SimAdapterSettings& s;
        PortStatus operator()(const Baud& p) {
            return set(DriverOp::SetBaudRate, [&] { s.baud = p.rate; });
        }
        PortStatus operator()(const Framing& p) {
            return set(DriverOp::SetDataCharacteristics, [&] {
                s.data_bits = p.data_bits;
                s.stop_bits = p.stop_bits;
                s.parity = p.parity;
            });
        }
        PortStatus operator()(const Timeouts& p) {
            return set(DriverOp::SetTimeouts, [&] {
                s.read_timeout_ms = p.read_ms;
                s.write_timeout_ms = p.write_ms;
            });
        }
        PortStatus operator()(const Flow& p) {
            return set(DriverOp::SetFlowControl, [&] {
                s.flow_control = p.mode;
                s.xon = p.xon;
                s.xoff = p.xoff;
            });
        }
        PortStatus operator()(const Latency& p) {
            return set(DriverOp::SetLatencyTimer, [&] { s.latency_ms = p.ms; });
        }
        PortStatus operator()(const TransferSize& p) {
            return set(DriverOp::SetUSBParameters, [&] {
                s.usb_in_size = p.in;
                s.usb_out_size = p.out;
            });
        }
    };
    return std::visit(Visit{pass, s}, parameter);
}

PortStatus SimDriver::configure(const LineParameter& parameter) {
    std::lock_guard lock(mutex_);
    return apply(parameter);
}

PortStatus SimDriver::latency(uint8_t& ms) {
    std::lock_guard lock(mutex_);
    PortStatus status = enter(DriverOp::GetLatencyTimer);
    if (status == PortStatus::Ok) ms = settings_.latency_ms;
    return status;
}

PortStatus SimDriver::set_modem_line(ModemLine line, bool asserted) {
    std::lock_guard lock(mutex_);
    DriverOp op = line == ModemLine::Rts ? (asserted ? DriverOp::SetRts : DriverOp::ClrRts)
                                         : (asserted ? DriverOp::SetDtr : DriverOp::ClrDtr);
    PortStatus status = enter(op);
    if (status != PortStatus::Ok) return status;
    (line == ModemLine::Rts ? settings_.rts : settings_.dtr) = asserted;
    line_changes_[line_change_count_++ % SIM_LINE_CHANGES_KEPT] = {clock().elapsed(), line,
                                                                   asserted};
    return PortStatus::Ok;
}

PortStatus SimDriver::write(const uint8_t* bytes, size_t count, size_t& written) {
    written = 0;
    {
        std::lock_guard lock(mutex_);
        PortStatus status = enter(DriverOp::Write);
        if (status != PortStatus::Ok) return status;
    }
    for (size_t i = 0; i < count; ++i) {
        // The character takes its time on the wire before its echo is
        // complete; the lock is not held meanwhile, so readers of the record
        // never wait for a paced clock.
        clock().sleep(SIM_CHAR_TIME);
        std::lock_guard lock(mutex_);
        if (!settings_.open) break; // unplugged while writing: the rest is lost
        if (auto echo = bus_.exchange(bytes[i])) received_.push_back(*echo);
    }
    written = count;
    return PortStatus::Ok;
}

PortStatus SimDriver::take_received(uint8_t* bytes, size_t max, size_t& got) {
    follow_plug_schedule();
    if (!plugged_) return PortStatus::NotFound;
    if (!settings_.open) return PortStatus::NotOpen;
    if (received_.empty()) return PortStatus::Ok;
    // The vendor's driver is asked how much waits, then for the bytes.
    PortStatus status = enter(DriverOp::GetStatus);
    if (status == PortStatus::Ok) status = enter(DriverOp::Read);
    if (status != PortStatus::Ok) return status;
    got = std::min(max, received_.size());
    std::copy_n(received_.begin(), got, bytes);
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(got));
    return PortStatus::Ok;
}

PortStatus SimDriver::read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                           size_t& got) {
    got = 0;
    {
        std::lock_guard lock(mutex_);
        if (!received_.empty() || timeout <= timeout.zero()) return take_received(bytes, max, got);
    }
    // Echoes arrive only while the link writes, on the link's own thread, so
    // none can come during the wait: virtual time jumps over it.
    clock().sleep(timeout);
    std::lock_guard lock(mutex_);
    return take_received(bytes, max, got);
}

PortStatus SimDriver::waiting(size_t& count) {
    std::lock_guard lock(mutex_);
    count = 0;
    PortStatus status = enter(DriverOp::GetStatus);
    if (status == PortStatus::Ok) count = received_.size();
    return status;
}

PortStatus SimDriver::purge() {
    std::lock_guard lock(mutex_);
    PortStatus status = enter(DriverOp::Purge);
    // Characters go out as they are written, so there is never a transmit
    // queue to purge.
    if (status == PortStatus::Ok) received_.clear();
    return status;
}

} // namespace selvane::sim
