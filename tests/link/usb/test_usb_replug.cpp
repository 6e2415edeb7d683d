#include "app/cli/cli_link_keeper.h"
#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "usb_chip_test.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace {

class UsbReplugTest : public UsbChipTest {
  protected:
    int measure() {
        return wait_for_job(BK_CMD_MEASURE, BK_ALL_NODES, [](const char*) {});
    }
};

// The logger's way through an unplugged adapter, on the real libftdi1 and
// libusb code: the job fails, the lost chip is closed, opening it fails while
// it is away, and the chip plugged in again is opened and measured.
TEST_F(UsbReplugTest, LostAdapterIsClosedAndOpenedAgainWhenItIsBack) {
    const auto bus = bus_with({node(0x1234, 0x0100)});
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX", bus);
    bk_bustarn_reset();
    // The node as a scan and a type read find it, without their slow traffic
    // through the emulated chip.
    bk_bustarn.anz_knoten = 1;
    bk_bustarn.knoten[0].adr = 0x1234;
    bk_bustarn.knoten[0].typ = 0x0100;
    bk_bustarn.knoten[0].typ_index = find_type_index(0x0100);
    ASSERT_EQ(bk_start(), 0);
    ASSERT_EQ(measure(), BK_RC_OK);

    testbed->remove_chip(chip);
    EXPECT_EQ(measure(), BK_RC_ERROR);
    cli::LinkKeeper link;
    reports.clear();
    link.check_after_failure();
    EXPECT_FALSE(link.up());
    link.reopen();
    EXPECT_FALSE(link.up());

    add_chip("Seriell-ZX", bus);
    link.reopen();
    ASSERT_TRUE(link.up());
    EXPECT_EQ(measure(), BK_RC_OK);
    link.stop();

    std::vector<std::string> texts;
    for (const auto& r : reports.reports()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Adapter lost; closing the link and opening it again",
                         "Opening the adapter again failed (attempt 1): No Interface "
                         "'Seriell-ZX' found!",
                         "Opening the adapter again failed (attempt 2): No Interface "
                         "'Seriell-ZX' found!",
                         "Adapter back after 3 attempts"}));
    bk_bustarn_reset();
}

} // namespace
