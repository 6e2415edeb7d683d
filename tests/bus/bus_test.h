#pragma once

#include "bus/bus_crc.h"
#include "link/ftdi_link.h"
#include "scripted_adapter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace selvane::test {

// The bytes followed by their CRC, low byte first, as they travel.
inline std::vector<uint8_t> with_crc(std::vector<uint8_t> bytes) {
    uint32_t crc = BUS_CRC_START;
    for (uint8_t b : bytes) crc = crc16_fold(crc, b);
    bytes.push_back(crc & 0xFF);
    bytes.push_back((crc >> 8) & 0xFF);
    return bytes;
}

// A bus test on a scripted adapter with the link open.
class ScriptedBusTest : public VirtualTimeTest {
  protected:
    ScriptedBusTest() {
        ftdi_set_port(&adapter);
        EXPECT_EQ(ftdi_open(), 0);
    }
    ~ScriptedBusTest() override {
        ftdi_link_reset();
        ftdi_set_port(nullptr);
    }

    // Makes a node answer reply (data bytes and their CRC appended) in the
    // read slots from character index from on.
    void answer_after(size_t from, const std::vector<uint8_t>& data) {
        auto reply = with_crc(data);
        adapter.echo = [from, reply](size_t i, uint8_t sent) -> int {
            if (i < from || i >= from + 8 * reply.size()) return sent;
            size_t k = i - from;
            bool one = (reply[k / 8] >> (7 - k % 8)) & 1;
            return one ? sent : (sent & 0xF0);
        };
    }

    ScriptedAdapter adapter;
};

} // namespace selvane::test
