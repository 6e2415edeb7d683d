#pragma once

// FT232R chips emulated at the USB device-file level under umockdev: each
// appears in sysfs with its descriptors and as a node under /dev/bus/usb, and
// answers the usbfs requests libusb makes on libftdi's behalf: the standard
// descriptor reads, the chip's vendor requests, and the bulk transfers, where
// every character written goes onto a simulated Tarn bus and its echo comes
// back in the next IN packet after the chip's two modem status bytes. The
// chip answers at once and records what it was asked, unless it is told to
// keep time (keep_time): then it follows the real chip's clock, see
// ChipTiming.
//
// The process must run under umockdev's preload library (umockdev-wrapper).

#include "link/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_driver.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace selvane::test {

// The chip's vendor requests (bRequest of the control transfers).
enum : uint8_t {
    FTDI_REQ_RESET = 0x00,
    FTDI_REQ_MODEM_CTRL = 0x01,
    FTDI_REQ_FLOW_CTRL = 0x02,
    FTDI_REQ_BAUD = 0x03,
    FTDI_REQ_DATA = 0x04,
    FTDI_REQ_SET_LATENCY = 0x09,
    FTDI_REQ_GET_LATENCY = 0x0A,
};

struct ChipRequest {
    uint8_t request;
    uint16_t value;
    uint16_t index;
    bool operator==(const ChipRequest&) const = default;
};

// The time rules of a real FT232R that an emulated chip follows when it keeps
// time, on a clock the test or benchmark controls:
// - the UART sends one character per 10 bit times (start bit, 8 data bits,
//   stop bit) at baud, one after the other; the echo of a character is
//   received when its stop bit ends;
// - received characters wait in the chip until 62 of them fill an IN packet
//   (64 bytes less the two status bytes) or the latency timer (the chip's own
//   register, which the link sets) runs out; an IN with nothing waiting gets
//   the two status bytes alone when the timer runs out; the timer starts
//   again after every packet;
// - a bulk OUT takes usb_write from the host's call until the chip holds the
//   bytes (full-speed USB schedules bulk transfers in 1 ms frames).
// The chip's 128-byte transmit buffer is not modelled: no write of this
// system is longer than 80 characters.
struct ChipTiming {
    uint32_t baud = 9600;
    std::chrono::nanoseconds usb_write = std::chrono::microseconds(500);
    Clock* clock = nullptr; // null: the process clock

    std::chrono::nanoseconds char_time() const {
        return std::chrono::nanoseconds(10'000'000'000LL / baud);
    }
};

// How a chip shows on the USB: its strings, and where it is plugged in.
struct ChipPlug {
    std::string description;
    std::string serial = "SZX00001";
    // The port path ("1-1.4.2"): the chip sits behind hubs that the test bed
    // puts in as needed. Empty: the chip alone on a bus of its own, without
    // a port.
    std::string path = {};
    uint16_t product = 0x6001;
};

class EmulatedFtdiChip {
  public:
    // sys_path: where the device sits under /sys ("/devices/usb1/1-1").
    EmulatedFtdiChip(int bus_number, int device_number, std::string sys_path, ChipPlug plug,
                     const sim::SimBusConfig& bus);
    ~EmulatedFtdiChip();
    EmulatedFtdiChip(const EmulatedFtdiChip&) = delete;
    EmulatedFtdiChip& operator=(const EmulatedFtdiChip&) = delete;

    const std::string& devnode() const { return devnode_; }
    int bus_number() const { return bus_number_; }
    const std::string& sys_path() const { return sys_path_; }
    const std::string& description() const { return plug_.description; }
    const std::string& serial() const { return plug_.serial; }
    // The sysfs record umockdev builds the device from.
    std::string sysfs_record() const;
    UMockdevIoctlBase* handler() const { return handler_; }

    // What the chip was asked, in order: its vendor requests that it accepted.
    std::vector<ChipRequest> requests() const;
    std::vector<sim::LineChange> line_changes() const;
    uint8_t latency() const;
    bool interface_claimed() const;
    bool kernel_driver_bound() const;
    int kernel_driver_detaches() const;
    // Bulk transfers in both directions so far.
    int bulk_transfers() const;

    // Answers every vendor request of this kind with a stall.
    void stall(uint8_t request);
    // Opening the device file fails as for an account without permission.
    void refuse_open(bool refuse);
    // From now on the chip keeps the time of a real one.
    void keep_time(const ChipTiming& timing);
    // A character arrives on the line unasked (noise), now.
    void receive_noise(uint8_t ch);
    // Every character written to the chip, in order.
    std::vector<uint8_t> written() const;
    // The chip leaves the USB: every request on a file still open fails with
    // ENODEV, as the kernel answers for an unplugged device.
    void unplug();

    template <class F> decltype(auto) with_bus(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(bus_);
    }

  private:
    bool on_ioctl(UMockdevIoctlClient* client);
    void on_client_vanished(UMockdevIoctlClient* client);
    bool submit_urb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    bool reap_urb(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    // A control transfer: the status (0 or a negative errno) and the bytes
    // answered into data.
    int control(const uint8_t* setup, uint8_t* data, int& length);
    int vendor_out(uint8_t request, uint16_t value, uint16_t index);
    int bulk_in(uint8_t* data, int length);
    void bulk_out(const uint8_t* data, int length);
    Clock& time() const;
    // Lets time pass until the chip sends its next IN packet.
    void await_packet();

    static int ioctl_trampoline(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    static void vanished_trampoline(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);

    const int bus_number_;
    const int device_number_;
    const std::string devnode_;
    const std::string sys_path_;
    const ChipPlug plug_;
    UMockdevIoctlBase* handler_;

    // Guards everything below: umockdev answers on its own thread while the
    // test reads the record.
    mutable std::mutex mutex_;
    sim::SimBus bus_;
    // A received character and when its stop bit ended.
    struct Received {
        std::chrono::nanoseconds at;
        uint8_t ch;
    };
    std::deque<Received> to_host_; // waiting for an IN packet
    std::vector<uint8_t> written_;
    std::optional<ChipTiming> timing_;
    std::chrono::nanoseconds uart_free_{0};   // the end of the last character sent
    std::chrono::nanoseconds last_packet_{0}; // the latency timer starts here
    std::vector<ChipRequest> requests_;
    std::vector<sim::LineChange> line_changes_;
    std::set<uint8_t> stalled_;
    uint8_t latency_ = 16; // the factory setting
    bool claimed_ = false;
    bool unplugged_ = false;
    bool kernel_driver_ = true; // the serial driver binds a chip when it appears
    int detaches_ = 0;
    int bulk_transfers_ = 0;
    // Completed URBs, per open file, waiting to be reaped.
    std::map<UMockdevIoctlClient*, std::deque<UMockdevIoctlData*>> reapable_;
};

// A umockdev test bed holding emulated chips; gone with everything in it when
// destroyed. Only one may exist at a time.
class FtdiTestbed {
  public:
    FtdiTestbed();
    ~FtdiTestbed();
    FtdiTestbed(const FtdiTestbed&) = delete;
    FtdiTestbed& operator=(const FtdiTestbed&) = delete;

    // Plugs in a chip with this USB product description.
    EmulatedFtdiChip& add_chip(const std::string& description, const sim::SimBusConfig& bus = {},
                               uint16_t product = 0x6001);
    EmulatedFtdiChip& add_chip(const ChipPlug& plug, const sim::SimBusConfig& bus = {});
    // Pulls the chip out: its device disappears from sysfs and /dev, and files
    // still open on it fail. Plugging it in again is add_chip, as a new device.
    void remove_chip(EmulatedFtdiChip& chip);

  private:
    void add_record(const std::string& record);
    // The hubs down to the port a chip is plugged into, put in when missing:
    // the sys path of the chip.
    std::string add_hubs(int bus_number, const std::string& path);

    UMockdevTestbed* testbed_;
    std::vector<std::unique_ptr<EmulatedFtdiChip>> chips_;
    std::set<std::string> hubs_; // sys paths of the hubs put in
    std::map<int, int> devices_; // per bus number, the devices on it so far
    int next_free_bus_ = 1;      // bus numbers are not used twice
};

// Whether the process runs with umockdev's preload library.
bool in_umockdev();

// Whether an open of path is to fail with EACCES (see refuse_open).
bool device_file_refused(const char* path);

} // namespace selvane::test
