#pragma once

// The adapter port: what the link asks of a USB-serial adapter, in our own
// words. Every backend (the simulated adapter in sim/, FTDI chips through
// libftdi1 in usb_*) fills in this one table of operations, and the link
// calls nothing else. A backend holds at most one adapter open at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace selvane {

// One adapter as a listing shows it.
struct AdapterInfo {
    std::string description; // USB product description, at most 63 characters
    std::string serial = {}; // USB serial number; empty when the chip has none
    std::string path = {};   // USB port path as sysfs names it ("1-1.4.2"); empty when unknown
    bool operator==(const AdapterInfo&) const = default;
};

// Names the adapter to open: the first one listed whose field equals value.
struct AdapterKey {
    enum class Field { Description, Serial, Path };
    Field field = Field::Description;
    std::string value = {};
    bool operator==(const AdapterKey&) const = default;
};

// The adapter's value of a field a key names.
inline const std::string& adapter_field(const AdapterInfo& adapter, AdapterKey::Field field) {
    switch (field) {
    case AdapterKey::Field::Serial: return adapter.serial;
    case AdapterKey::Field::Path: return adapter.path;
    case AdapterKey::Field::Description: break;
    }
    return adapter.description;
}

enum class PortStatus {
    Ok,
    NotFound, // no such adapter, or it left the USB
    InUse,    // held by another program, or this backend holds one already
    NotOpen,  // the operation needs an open adapter
    Failed,   // the adapter refused or the transfer failed
    Invalid,  // a value the adapter cannot take
};

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
enum class StopBits : uint8_t { One, Two };
enum class FlowControl : uint8_t { None, RtsCts, DtrDsr, XonXoff };
enum class ModemLine : uint8_t { Rts, Dtr };

// The line parameters, one at a time, so the link can tell which one an
// adapter refused.
struct Baud {
    uint32_t rate = 0;
};
struct Framing {
    uint8_t data_bits = 8;
    StopBits stop_bits = StopBits::One;
    Parity parity = Parity::None;
};
struct Timeouts {
    uint32_t read_ms = 0; // of a single USB transfer
    uint32_t write_ms = 0;
};
struct Flow {
    FlowControl mode = FlowControl::None;
    uint8_t xon = 0;
    uint8_t xoff = 0;
};
struct Latency {
    uint8_t ms = 0; // how long the chip keeps received characters before it sends them
};
struct TransferSize {
    uint32_t in = 0; // bytes per USB transfer
    uint32_t out = 0;
};
using LineParameter = std::variant<Baud, Framing, Timeouts, Flow, Latency, TransferSize>;

class Port {
  public:
    virtual ~Port() = default;

    // Every adapter the backend sees, in its listing order; one whose
    // description cannot be read is left out.
    virtual PortStatus list(std::vector<AdapterInfo>& adapters) = 0;
    // Opens the first adapter listed that key names; opened tells which.
    virtual PortStatus open(const AdapterKey& key, AdapterInfo& opened) = 0;
    virtual PortStatus close() = 0;

    virtual PortStatus configure(const LineParameter& parameter) = 0;
    // The chip's latency timer.
    virtual PortStatus latency(uint8_t& ms) = 0;
    virtual PortStatus set_modem_line(ModemLine line, bool asserted) = 0;

    // Hands the bytes to the adapter; written tells how many it took.
    virtual PortStatus write(const uint8_t* bytes, size_t count, size_t& written) = 0;
    // Waits at most timeout for received bytes and takes up to max of them,
    // oldest first; got is 0 when none arrived in time. Bytes that arrive
    // after the first ones stay for the next read.
    virtual PortStatus read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                            size_t& got) = 0;
    // The number of received bytes waiting to be read.
    virtual PortStatus waiting(size_t& count) = 0;
    // Forgets what was received and what waits to be sent.
    virtual PortStatus purge() = 0;
};

} // namespace selvane
