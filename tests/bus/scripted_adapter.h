#pragma once

// An adapter whose echoes a test scripts character by character, for the
// cases a well-behaved bus never produces (threshold echoes, an echo lost in
// the middle of a byte, a node answering a wrong byte).

#include "link/clock.h"
#include "link/port.h"

#include <chrono>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace selvane::test {

class ScriptedAdapter final : public Port {
  public:
    // Echo for the index-th character written (from 0): 0 to 255, or -1 for none.
    std::function<int(size_t index, uint8_t sent)> echo = [](size_t, uint8_t ch) { return ch; };
    std::vector<uint8_t> sent;
    // Each write: how many characters, and when (process clock, ms).
    std::vector<std::pair<size_t, double>> writes;

    PortStatus list(std::vector<AdapterInfo>& adapters) override {
        adapters = {{"Seriell-ZX"}};
        return PortStatus::Ok;
    }
    PortStatus open(const AdapterKey&, AdapterInfo& opened) override {
        opened = {"Seriell-ZX"};
        return PortStatus::Ok;
    }
    PortStatus close() override { return PortStatus::Ok; }
    PortStatus configure(const LineParameter&) override { return PortStatus::Ok; }
    PortStatus latency(uint8_t& ms) override {
        ms = 2;
        return PortStatus::Ok;
    }
    PortStatus set_modem_line(ModemLine, bool) override { return PortStatus::Ok; }
    PortStatus write(const uint8_t* bytes, size_t count, size_t& written) override {
        writes.emplace_back(count,
                            std::chrono::duration<double, std::milli>(clock().elapsed()).count());
        for (size_t i = 0; i < count; ++i) {
            int e = echo(sent.size(), bytes[i]);
            sent.push_back(bytes[i]);
            if (e >= 0) queue_.push_back(static_cast<uint8_t>(e));
        }
        written = count;
        return PortStatus::Ok;
    }
    // Echoes come only with writes, so a wait that finds none lasts its time.
    PortStatus read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                    size_t& got) override {
        if (queue_.empty()) clock().sleep(timeout);
        for (got = 0; got < max && !queue_.empty(); ++got) {
            bytes[got] = queue_.front();
            queue_.pop_front();
        }
        return PortStatus::Ok;
    }
    PortStatus waiting(size_t& count) override {
        count = queue_.size();
        return PortStatus::Ok;
    }
    PortStatus purge() override {
        queue_.clear();
        return PortStatus::Ok;
    }

  private:
    std::deque<uint8_t> queue_;
};

// The bytes a run of bit characters carries (eight characters a byte, most
// significant bit first, 0xFE for a 1).
inline std::vector<uint8_t> bytes_of(const std::vector<uint8_t>& chars, size_t from = 0,
                                     size_t count = SIZE_MAX) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i + 8 <= chars.size() && bytes.size() < count; i += 8) {
        uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | (chars[i + k] > 0xF8));
        bytes.push_back(b);
    }
    return bytes;
}

} // namespace selvane::test
