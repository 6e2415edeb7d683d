// One computer, one adapter per bus: two FT232R chips with the factory
// description, told apart by serial number or USB port, on the real libftdi1
// and libusb code down to the device files.

#include "app/cli/cli_commands.h"
#include "app/cli/cli_jobs.h"
#include "app/cli/cli_link_keeper.h"
#include "bus/bus_telegrams.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "usb_chip_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using Field = AdapterKey::Field;

namespace {

const std::string FACTORY = "FT232R USB UART";

class UsbTwoAdaptersTest : public UsbChipTest {
  protected:
    void SetUp() override {
        UsbChipTest::SetUp();
        // Each bus has a node of its own, so the bus shows which chip was opened.
        a = &testbed->add_chip({FACTORY, "A1", "1-1.4.2"}, bus_with({node(0x00A1)}));
        b = &testbed->add_chip({FACTORY, "B2", "1-2"}, bus_with({node(0x00B2)}));
    }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const RecordedReport& r : reports.reports()) out.push_back(r.text);
        return out;
    }

    // The chip the link holds: the one whose node answers.
    EmulatedFtdiChip* held() {
        EXPECT_EQ(a->interface_claimed() + b->interface_claimed(), 1);
        EmulatedFtdiChip* chip = a->interface_claimed() ? a : b;
        EXPECT_EQ(bus_search(0, chip == a ? 0x00A1 : 0x00B2, chip == a ? 0x00A1 : 0x00B2), 0);
        return chip;
    }

    EmulatedFtdiChip* a = nullptr;
    EmulatedFtdiChip* b = nullptr;
};

TEST_F(UsbTwoAdaptersTest, ListingGivesSerialNumberAndPort) {
    std::vector<AdapterInfo> adapters;
    ASSERT_EQ(ftdi_list_adapters(adapters), 2);
    std::sort(adapters.begin(), adapters.end(),
              [](const auto& x, const auto& y) { return x.serial < y.serial; });
    EXPECT_EQ(adapters,
              (std::vector<AdapterInfo>{{FACTORY, "A1", "1-1.4.2"}, {FACTORY, "B2", "1-2"}}));
}

TEST_F(UsbTwoAdaptersTest, EachSettingOpensTheChipItNames) {
    const std::pair<AdapterChoice, EmulatedFtdiChip*> cases[] = {
        {{Field::Serial, "A1"}, a},
        {{Field::Serial, "B2"}, b},
        {{Field::Path, "1-1.4.2"}, a},
        {{Field::Path, "1-2"}, b},
    };
    for (const auto& [choice, chip] : cases) {
        ftdi_link.ftdi_choice = choice;
        ASSERT_EQ(ftdi_open(), 0) << choice.value;
        EXPECT_EQ(held(), chip) << choice.value;
        EXPECT_STREQ(ftdi_link.ftdi_desc, FACTORY.c_str());
        EXPECT_EQ(ftdi_link.ftdi_adapter.serial, chip->serial()) << choice.value;
        EXPECT_EQ(ftdi_close(), 0);
    }
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(UsbTwoAdaptersTest, UsbOpensOneOfThemUnlessStrict) {
    EXPECT_EQ(ftdi_open(), 0);
    held();
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  "No Interface 'Seriell-ZX' found, but compatible 'FT232R USB "
                  "UART'!\nTrying to connect...",
                  "2 Interfaces of type 'FT232R USB UART' found, using first available!"}));
    EXPECT_EQ(ftdi_close(), 0);

    reports.clear();
    ftdi_link.ftdi_choice.strict = true;
    EXPECT_EQ(ftdi_open(), -1);
    ASSERT_EQ(reports.reports().size(), 2u);
    const std::string refusal = reports.reports()[1].text;
    EXPECT_EQ(refusal.substr(0, refusal.find('\n')),
              "2 Interfaces of type 'FT232R USB UART' found, none opened: name one with "
              "usb:serial=SERIAL or usb:path=PATH!");
    EXPECT_NE(refusal.find("\n'FT232R USB UART' serial=A1 path=1-1.4.2"), std::string::npos);
    EXPECT_NE(refusal.find("\n'FT232R USB UART' serial=B2 path=1-2"), std::string::npos);
    EXPECT_FALSE(a->interface_claimed() || b->interface_claimed());
}

TEST_F(UsbTwoAdaptersTest, UnknownSerialIsRefusedNamingTheAdaptersFound) {
    ftdi_link.ftdi_choice = {Field::Serial, "C3"};
    EXPECT_EQ(ftdi_open(), -1);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].substr(0, texts()[0].find('\n')),
              "No Interface with serial number 'C3' found!");
    EXPECT_NE(texts()[0].find("serial=A1 path=1-1.4.2"), std::string::npos);
    EXPECT_NE(texts()[0].find("serial=B2 path=1-2"), std::string::npos);
}

TEST_F(UsbTwoAdaptersTest, ListCommandShowsBoth) {
    ftdi_link.ftdi_choice = {Field::Serial, "A1"};
    ASSERT_EQ(ftdi_open(), 0);
    std::ostringstream out;
    cli::CliJobRunner jobs(out);
    std::string error;
    auto command = cli::parse_command("list", error);
    ASSERT_TRUE(command) << error;
    EXPECT_TRUE(cli::run_command(*command, out, jobs));
    std::string line = out.str();
    EXPECT_TRUE(line.starts_with("list: 'Seriell-ZX' 0 []; 'FT232R USB UART' 2 [")) << line;
    EXPECT_NE(line.find("FT232R USB UART serial=A1 path=1-1.4.2"), std::string::npos) << line;
    EXPECT_NE(line.find("FT232R USB UART serial=B2 path=1-2"), std::string::npos) << line;
}

// A logger bound to bus B, whose chip is pulled out: it says which adapter it
// misses, does not take bus A's chip instead, and goes on when B is back.
TEST_F(UsbTwoAdaptersTest, RemovedChipIsReportedByNameAndNotReplaced) {
    ftdi_link.ftdi_choice = {Field::Serial, "B2"};
    bk_bustarn_reset();
    ASSERT_EQ(bk_start(), 0);
    EXPECT_EQ(held(), b);

    testbed->remove_chip(*b);
    cli::LinkKeeper link;
    link.check_after_failure();
    EXPECT_FALSE(link.up());
    EXPECT_FALSE(a->interface_claimed());
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "Opening the adapter again failed (attempt 1): No Interface with "
                          "serial number 'B2' found! Adapters found: 'FT232R USB UART' "
                          "serial=A1 path=1-1.4.2");

    b = &testbed->add_chip({FACTORY, "B2", "1-2"}, bus_with({node(0x00B2)}));
    link.reopen();
    ASSERT_TRUE(link.up());
    EXPECT_EQ(held(), b);
    link.stop();
    bk_bustarn_reset();
}

} // namespace
