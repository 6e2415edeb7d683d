#include "usb_chip_test.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace {

class UsbOpenTest : public UsbChipTest {};

TEST_F(UsbOpenTest, OpensTheAdapterAndSetsItUp) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    ASSERT_EQ(ftdi_open(), 0);
    EXPECT_TRUE(reports.reports().empty());
    auto r = chip.requests();
    for (auto& q : r) printf("req %02x %04x %04x\n", q.request, q.value, q.index);
    EXPECT_EQ(ftdi_get_latency(), 2);
    EXPECT_EQ(ftdi_close(), 0);
}

} // namespace
