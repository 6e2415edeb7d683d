#include "emulated_ftdi_chip.h"

#include "link/clock.h"

#include <umockdev.h>

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace selvane::test {

namespace {

// Modem status bytes at the head of every IN packet: CTS and DSR set, the
// transmitter empty.
constexpr uint8_t MODEM_STATUS[2] = {0x31, 0x60};
constexpr int PACKET_SIZE = 64;
constexpr uint8_t EP_IN = 0x81;
constexpr uint8_t EP_OUT = 0x02;

// Modem control bits of request 0x01: the low byte sets, the high byte says
// which lines the request changes.
constexpr uint16_t MODEM_DTR = 0x01;
constexpr uint16_t MODEM_RTS = 0x02;

std::mutex refused_mutex; // guards refused_nodes
std::set<std::string> refused_nodes;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

std::vector<uint8_t> device_descriptor(uint16_t product) {
    return {0x12,
            0x01,
            0x00,
            0x02,
            0x00,
            0x00,
            0x00,
            0x08,
            0x03,
            0x04,
            static_cast<uint8_t>(product),
            static_cast<uint8_t>(product >> 8),
            0x00,
            0x06, // bcdDevice 6.00: an FT232R
            0x01,
            0x02,
            0x03,
            0x01};
}

std::vector<uint8_t> config_descriptor() {
    return {0x09, 0x02, 0x20,   0x00, 0x01,        0x01, 0x00, 0xa0, 0x2d, // one interface, 90 mA
            0x09, 0x04, 0x00,   0x00, 0x02,        0xff, 0xff, 0xff, 0x02, // vendor class
            0x07, 0x05, EP_IN,  0x02, PACKET_SIZE, 0x00, 0x00,             // bulk in
            0x07, 0x05, EP_OUT, 0x02, PACKET_SIZE, 0x00, 0x00};            // bulk out
}

// A USB 2.0 hub: one interface of the hub class with its status endpoint.
std::vector<uint8_t> hub_descriptors() {
    return {0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40, 0x6b,
            0x1d, 0x02, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, // device: class 9, 1d6b:0002
            0x09, 0x02, 0x19, 0x00, 0x01, 0x01, 0x00, 0xe0, 0x00, // config
            0x09, 0x04, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00, // interface
            0x07, 0x05, 0x81, 0x03, 0x04, 0x00, 0x0c};            // interrupt in
}

// The sysfs record umockdev builds a USB device from.
std::string usb_record(const std::string& sys_path, int bus_number, int device_number,
                       const std::string& devnode, const std::string& attributes,
                       const std::vector<uint8_t>& descriptors) {
    char bus[8], dev[8];
    std::snprintf(bus, sizeof bus, "%03d", bus_number);
    std::snprintf(dev, sizeof dev, "%03d", device_number);
    return "P: " + sys_path + "\n" + "N: " + devnode.substr(5) + "\n" +
           "E: SUBSYSTEM=usb\nE: DRIVER=usb\nE: DEVTYPE=usb_device\n" + "E: BUSNUM=" + bus +
           "\nE: DEVNUM=" + dev + "\nE: DEVNAME=" + devnode + "\n" +
           "A: busnum=" + std::to_string(bus_number) + "\\n\n" +
           "A: devnum=" + std::to_string(device_number) + "\\n\n" +
           "A: bConfigurationValue=1\\n\nA: speed=12\\n\n" + attributes +
           "H: descriptors=" + hex(descriptors) + "\n";
}

std::string devnode_of(int bus_number, int device_number) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus_number, device_number);
    return node;
}

std::vector<uint8_t> string_descriptor(const std::string& text) {
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * text.size()), 0x03};
    for (char c : text) {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(0);
    }
    return d;
}

// A resolved piece of the calling process's memory, released when done.
struct IoctlData {
    UMockdevIoctlData* data;
    explicit IoctlData(UMockdevIoctlData* d) : data(d) {}
    ~IoctlData() {
        if (data) g_object_unref(data);
    }
    IoctlData(const IoctlData&) = delete;
    IoctlData& operator=(const IoctlData&) = delete;
    template <class T> T* as() { return reinterpret_cast<T*>(data->data); }
};

IoctlData resolve(UMockdevIoctlData* arg, size_t offset, size_t length) {
    return IoctlData(umockdev_ioctl_data_resolve(arg, offset, length, nullptr));
}

} // namespace

bool in_umockdev() {
    return umockdev_in_mock_environment();
}

bool device_file_refused(const char* path) {
    if (!path) return false;
    std::lock_guard lock(refused_mutex);
    return refused_nodes.count(path) > 0;
}

EmulatedFtdiChip::EmulatedFtdiChip(int bus_number, int device_number, std::string sys_path,
                                   ChipPlug plug, const sim::SimBusConfig& bus)
    : bus_number_(bus_number), device_number_(device_number),
      devnode_(devnode_of(bus_number, device_number)), sys_path_(std::move(sys_path)),
      plug_(std::move(plug)), handler_(umockdev_ioctl_base_new()), bus_(bus) {
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(ioctl_trampoline), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(vanished_trampoline), this);
}

EmulatedFtdiChip::~EmulatedFtdiChip() {
    refuse_open(false);
    g_signal_handlers_disconnect_by_data(handler_, this);
    std::lock_guard lock(mutex_);
    for (auto& [client, urbs] : reapable_)
        for (UMockdevIoctlData* urb : urbs) g_object_unref(urb);
    g_object_unref(handler_);
}

std::string EmulatedFtdiChip::sysfs_record() const {
    std::vector<uint8_t> descriptors = device_descriptor(plug_.product);
    for (uint8_t b : config_descriptor()) descriptors.push_back(b);
    return usb_record(sys_path_, bus_number_, device_number_, devnode_,
                      "A: product=" + plug_.description + "\\n\n" + "A: serial=" + plug_.serial +
                          "\\n\n",
                      descriptors);
}

std::vector<ChipRequest> EmulatedFtdiChip::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<sim::LineChange> EmulatedFtdiChip::line_changes() const {
    std::lock_guard lock(mutex_);
    return line_changes_;
}

uint8_t EmulatedFtdiChip::latency() const {
    std::lock_guard lock(mutex_);
    return latency_;
}

bool EmulatedFtdiChip::interface_claimed() const {
    std::lock_guard lock(mutex_);
    return claimed_;
}

bool EmulatedFtdiChip::kernel_driver_bound() const {
    std::lock_guard lock(mutex_);
    return kernel_driver_;
}

int EmulatedFtdiChip::kernel_driver_detaches() const {
    std::lock_guard lock(mutex_);
    return detaches_;
}

int EmulatedFtdiChip::bulk_transfers() const {
    std::lock_guard lock(mutex_);
    return bulk_transfers_;
}

void EmulatedFtdiChip::stall(uint8_t request) {
    std::lock_guard lock(mutex_);
    stalled_.insert(request);
}

void EmulatedFtdiChip::refuse_open(bool refuse) {
    std::lock_guard lock(refused_mutex);
    if (refuse)
        refused_nodes.insert(devnode_);
    else
        refused_nodes.erase(devnode_);
}

void EmulatedFtdiChip::keep_time(const ChipTiming& timing) {
    std::lock_guard lock(mutex_);
    timing_ = timing;
    last_packet_ = uart_free_ = time().elapsed();
}

void EmulatedFtdiChip::receive_noise(uint8_t ch) {
    std::lock_guard lock(mutex_);
    to_host_.push_back({timing_ ? time().elapsed() : std::chrono::nanoseconds{0}, ch});
}

std::vector<uint8_t> EmulatedFtdiChip::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

Clock& EmulatedFtdiChip::time() const {
    return timing_ && timing_->clock ? *timing_->clock : clock();
}

void EmulatedFtdiChip::unplug() {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
    claimed_ = false;
}

int EmulatedFtdiChip::ioctl_trampoline(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                       void* self) {
    return static_cast<EmulatedFtdiChip*>(self)->on_ioctl(client);
}

void EmulatedFtdiChip::vanished_trampoline(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                           void* self) {
    static_cast<EmulatedFtdiChip*>(self)->on_client_vanished(client);
}

void EmulatedFtdiChip::on_client_vanished(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    auto it = reapable_.find(client);
    if (it == reapable_.end()) return;
    for (UMockdevIoctlData* urb : it->second) g_object_unref(urb);
    reapable_.erase(it);
}

bool EmulatedFtdiChip::on_ioctl(UMockdevIoctlClient* client) {
    unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    auto done = [&](long result, int err = 0) {
        umockdev_ioctl_client_complete(client, result, err);
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        if (unplugged_) return done(-1, ENODEV);
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        IoctlData caps = resolve(arg, 0, sizeof(uint32_t));
        *caps.as<uint32_t>() = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                               USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
        return done(0);
    }
    case USBDEVFS_SUBMITURB: return submit_urb(client, arg);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: return reap_urb(client, arg);
    case USBDEVFS_DISCARDURB: return done(-1, EINVAL); // every URB completes at once
    case USBDEVFS_CLAIMINTERFACE: {
        std::lock_guard lock(mutex_);
        if (claimed_ || kernel_driver_) return done(-1, EBUSY);
        claimed_ = true;
        return done(0);
    }
    case USBDEVFS_RELEASEINTERFACE: {
        std::lock_guard lock(mutex_);
        claimed_ = false;
        return done(0);
    }
    case USBDEVFS_DISCONNECT_CLAIM: { // libusb's detach-and-claim in one step
        std::lock_guard lock(mutex_);
        if (claimed_) return done(-1, EBUSY);
        if (kernel_driver_) ++detaches_;
        kernel_driver_ = false;
        claimed_ = true;
        return done(0);
    }
    case USBDEVFS_GETDRIVER: {
        IoctlData gd = resolve(arg, 0, sizeof(usbdevfs_getdriver));
        std::lock_guard lock(mutex_);
        if (!kernel_driver_) return done(-1, ENODATA);
        std::strcpy(gd.as<usbdevfs_getdriver>()->driver, "ftdi_sio");
        return done(0);
    }
    case USBDEVFS_IOCTL: {
        IoctlData cmd = resolve(arg, 0, sizeof(usbdevfs_ioctl));
        int code = cmd.as<usbdevfs_ioctl>()->ioctl_code;
        std::lock_guard lock(mutex_);
        if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (!kernel_driver_) return done(-1, ENODATA);
            kernel_driver_ = false;
            ++detaches_;
            return done(0);
        }
        if (code == static_cast<int>(USBDEVFS_CONNECT)) {
            if (claimed_) return done(-1, EBUSY);
            kernel_driver_ = true;
            return done(1);
        }
        return done(-1, ENOTTY);
    }
    case USBDEVFS_RESET:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION: return done(0);
    default:
        std::fprintf(stderr, "emulated FTDI chip: unexpected ioctl 0x%lx\n", request);
        return done(-1, ENOTTY);
    }
}

bool EmulatedFtdiChip::submit_urb(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* urb_data =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
    IoctlData buffer =
        resolve(urb_data, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(urb->buffer_length));
    auto* bytes = buffer.as<uint8_t>();
    int status = 0;
    int actual = 0;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
        actual = urb->buffer_length - 8;
        status = control(bytes, bytes + 8, actual);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == EP_IN) {
        actual = bulk_in(bytes, urb->buffer_length);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == EP_OUT) {
        bulk_out(bytes, urb->buffer_length);
        actual = urb->buffer_length;
    } else {
        g_object_unref(urb_data);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    }
    urb->status = status;
    urb->actual_length = status == 0 ? actual : 0;
    {
        std::lock_guard lock(mutex_);
        reapable_[client].push_back(urb_data);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}

bool EmulatedFtdiChip::reap_urb(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* urb_data = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto& queue = reapable_[client];
        if (!queue.empty()) {
            urb_data = queue.front();
            queue.pop_front();
        }
    }
    if (!urb_data) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return true;
    }
    IoctlData where = resolve(arg, 0, sizeof(void*));
    umockdev_ioctl_data_set_ptr(where.data, 0, urb_data);
    g_object_unref(urb_data); // the reaped pointer holds it now
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}

int EmulatedFtdiChip::control(const uint8_t* setup, uint8_t* data, int& length) {
    uint8_t type = setup[0];
    uint8_t request = setup[1];
    uint16_t value = setup[2] | setup[3] << 8;
    uint16_t index = setup[4] | setup[5] << 8;
    uint16_t want = setup[6] | setup[7] << 8;
    int room = std::min<int>(want, length);
    auto answer = [&](const std::vector<uint8_t>& bytes) {
        length = std::min<int>(room, static_cast<int>(bytes.size()));
        std::memcpy(data, bytes.data(), length);
        return 0;
    };
    length = 0;
    if (type == 0x80 && request == 0x06) { // GET_DESCRIPTOR
        uint8_t kind = value >> 8, number = value & 0xff;
        if (kind == 0x01) return answer(device_descriptor(plug_.product));
        if (kind == 0x02) return answer(config_descriptor());
        if (kind == 0x03 && number == 0) return answer({0x04, 0x03, 0x09, 0x04}); // US English
        if (kind == 0x03 && number == 1) return answer(string_descriptor("FTDI"));
        if (kind == 0x03 && number == 2) return answer(string_descriptor(plug_.description));
        if (kind == 0x03 && number == 3) return answer(string_descriptor(plug_.serial));
        return -EPIPE;
    }
    std::lock_guard lock(mutex_);
    if ((type == 0x40 || type == 0xC0) && stalled_.count(request)) return -EPIPE;
    if (type == 0x40) return vendor_out(request, value, index);
    if (type == 0xC0 && request == FTDI_REQ_GET_LATENCY) return answer({latency_});
    if (type == 0xC0 && request == 0x05) return answer({MODEM_STATUS[0], MODEM_STATUS[1]});
    return -EPIPE;
}

int EmulatedFtdiChip::vendor_out(uint8_t request, uint16_t value, uint16_t index) {
    requests_.push_back({request, value, index});
    switch (request) {
    case FTDI_REQ_RESET:
        // 0 resets the chip, 1 empties what the host sent, 2 what goes to the host.
        if (value == 0 || value == 2) to_host_.clear();
        return 0;
    case FTDI_REQ_MODEM_CTRL: {
        auto now = clock().elapsed();
        if (value & (MODEM_DTR << 8))
            line_changes_.push_back({now, sim::ModemLine::Dtr, (value & MODEM_DTR) != 0});
        if (value & (MODEM_RTS << 8))
            line_changes_.push_back({now, sim::ModemLine::Rts, (value & MODEM_RTS) != 0});
        return 0;
    }
    case FTDI_REQ_SET_LATENCY: latency_ = static_cast<uint8_t>(value); return 0;
    default: return 0;
    }
}

void EmulatedFtdiChip::await_packet() {
    Clock& t = time();
    auto now = t.elapsed();
    auto latency = std::chrono::milliseconds(std::max<int>(latency_, 1));
    auto send = std::max(now, last_packet_ + latency);
    if (to_host_.size() >= PACKET_SIZE - 2)
        send = std::min(send, std::max(now, to_host_[PACKET_SIZE - 3].at));
    if (send > now) t.sleep(send - now);
    last_packet_ = send;
}

int EmulatedFtdiChip::bulk_in(uint8_t* data, int length) {
    std::lock_guard lock(mutex_);
    ++bulk_transfers_;
    if (length < 2) return 0;
    if (timing_) await_packet();
    auto now = timing_ ? last_packet_ : std::chrono::nanoseconds{0};
    // One packet per transfer: the status bytes and what has arrived that
    // fits after them.
    int n = 2;
    data[0] = MODEM_STATUS[0];
    data[1] = MODEM_STATUS[1];
    while (n < std::min(length, PACKET_SIZE) && !to_host_.empty() && to_host_.front().at <= now) {
        data[n++] = to_host_.front().ch;
        to_host_.pop_front();
    }
    return n;
}

void EmulatedFtdiChip::bulk_out(const uint8_t* data, int length) {
    std::lock_guard lock(mutex_);
    ++bulk_transfers_;
    std::chrono::nanoseconds done{0};
    if (timing_) {
        time().sleep(timing_->usb_write);
        done = time().elapsed();
    }
    for (int i = 0; i < length; ++i) {
        written_.push_back(data[i]);
        auto echo = bus_.exchange(data[i]);
        std::chrono::nanoseconds end{0};
        if (timing_) end = uart_free_ = std::max(uart_free_, done) + timing_->char_time();
        if (echo) to_host_.push_back({end, *echo});
    }
}

FtdiTestbed::FtdiTestbed() : testbed_(umockdev_testbed_new()) {
    if (!testbed_) throw std::runtime_error("umockdev could not create a test bed");
}

FtdiTestbed::~FtdiTestbed() {
    g_object_unref(testbed_);
    chips_.clear();
}

EmulatedFtdiChip& FtdiTestbed::add_chip(const std::string& description,
                                        const sim::SimBusConfig& bus, uint16_t product) {
    return add_chip(ChipPlug{.description = description, .product = product}, bus);
}

EmulatedFtdiChip& FtdiTestbed::add_chip(const ChipPlug& plug, const sim::SimBusConfig& bus) {
    int bus_number = next_free_bus_;
    std::string sys_path = "/devices/usb" + std::to_string(bus_number);
    if (plug.path.empty()) {
        ++next_free_bus_;
    } else {
        bus_number = std::stoi(plug.path);
        next_free_bus_ = std::max(next_free_bus_, bus_number + 1);
        sys_path = add_hubs(bus_number, plug.path);
    }
    int device_number = ++devices_[bus_number];
    auto chip = std::make_unique<EmulatedFtdiChip>(bus_number, device_number, sys_path, plug, bus);
    GError* error = nullptr;
    // The handler must be in place before the device appears.
    if (!umockdev_testbed_attach_ioctl(testbed_, chip->devnode().c_str(), chip->handler(),
                                       &error)) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("umockdev refused the emulated chip: " + message);
    }
    add_record(chip->sysfs_record());
    chips_.push_back(std::move(chip));
    return *chips_.back();
}

void FtdiTestbed::add_record(const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("umockdev refused the emulated device: " + message);
    }
}

std::string FtdiTestbed::add_hubs(int bus_number, const std::string& path) {
    // "1-1.4.2": the root hub usb1, the hubs 1-1 and 1-1.4, the chip at 1-1.4.2.
    std::vector<std::string> names;
    for (size_t end = path.find('.');; end = path.find('.', end + 1)) {
        names.push_back(path.substr(0, end));
        if (end == std::string::npos) break;
    }
    std::string sys_path = "/devices/usb" + std::to_string(bus_number);
    for (size_t i = 0;; ++i) {
        if (hubs_.insert(sys_path).second) {
            int device_number = ++devices_[bus_number];
            add_record(usb_record(sys_path, bus_number, device_number,
                                  devnode_of(bus_number, device_number), "", hub_descriptors()));
        }
        sys_path += "/" + names[i];
        if (i + 1 == names.size()) return sys_path;
    }
}

} // namespace selvane::test

namespace selvane::test {

void FtdiTestbed::remove_chip(EmulatedFtdiChip& chip) {
    chip.unplug();
    umockdev_testbed_remove_device(testbed_, ("/sys" + chip.sys_path()).c_str());
}

} // namespace selvane::test
