#include "bus/bus_crc.h"

#include <gtest/gtest.h>

using namespace selvane;

TEST(BusCrc, DigitsOneToNineGiveTheModbusCheckValue) {
    bus_crc = BUS_CRC_START;
    for (char c : std::string("123456789")) bus_crc_add(static_cast<uint8_t>(c));
    EXPECT_EQ(bus_crc, 0x4B37u);
}

TEST(BusCrc, NoReplyOfAllOnesEverMatchesItsCrc) {
    // A node that does not answer leaves every reply byte at 0xFF, CRC bytes included.
    for (int n : {1, 2, 4, 8}) {
        uint32_t crc = BUS_CRC_START;
        for (int i = 0; i < n; ++i) crc = crc16_fold(crc, 0xFF);
        EXPECT_NE(crc, 0xFFFFu) << n;
    }
}
