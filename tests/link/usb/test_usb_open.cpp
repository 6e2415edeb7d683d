#include "bus/bus_telegrams.h"
#include "link/usb_access_notice.h"
#include "usb_chip_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace {

using Shown = std::vector<std::pair<int, std::string>>;

class UsbOpenTest : public UsbChipTest {
  protected:
    Shown shown() {
        Shown out;
        for (const RecordedReport& r : reports.reports()) out.emplace_back(r.level, r.text);
        return out;
    }
};

TEST_F(UsbOpenTest, OpenSetsTheChipUpForTheBus) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    ASSERT_EQ(ftdi_open(), 0);
    EXPECT_TRUE(shown().empty());
    // 0x4138: 3 MHz / 312.5 = 9600 baud. Interface A is index 1; the baud
    // request of a single-port chip carries no index.
    EXPECT_EQ(chip.requests(), (std::vector<ChipRequest>{
                                   {FTDI_REQ_RESET, 0x0000, 1},  // libftdi's open
                                   {FTDI_REQ_BAUD, 0x4138, 0},   // libftdi's open
                                   {FTDI_REQ_BAUD, 0x4138, 0},   // 9600
                                   {FTDI_REQ_DATA, 0x0008, 1},   // 8 bits, no parity, 1 stop
                                   {FTDI_REQ_FLOW_CTRL, 0, 1},   // none
                                   {FTDI_REQ_SET_LATENCY, 2, 1}, // 2 ms
                                   {FTDI_REQ_RESET, 0x0002, 1},  // purge what goes to the host
                                   {FTDI_REQ_RESET, 0x0001, 1},  // purge what the host sent
                               }));
    EXPECT_EQ(ftdi_get_latency(), 2);
    EXPECT_TRUE(chip.interface_claimed());
    EXPECT_FALSE(chip.kernel_driver_bound());
    EXPECT_EQ(chip.kernel_driver_detaches(), 1);
}

TEST_F(UsbOpenTest, CloseHandsTheChipBackToTheKernelDriver) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    ASSERT_EQ(ftdi_open(), 0);
    size_t before = chip.requests().size();
    EXPECT_EQ(ftdi_close(), 0);
    auto requests = chip.requests();
    EXPECT_EQ(std::vector<ChipRequest>(requests.begin() + before, requests.end()),
              (std::vector<ChipRequest>{{FTDI_REQ_FLOW_CTRL, 0, 1},
                                        {FTDI_REQ_MODEM_CTRL, 0x0200, 1}})); // RTS cleared
    EXPECT_FALSE(chip.interface_claimed());
    EXPECT_TRUE(chip.kernel_driver_bound());
    EXPECT_TRUE(shown().empty());
}

TEST_F(UsbOpenTest, ListingWhileOpenLeavesTheHeldAdapterAlone) {
    add_chip("Seriell-ZX", bus_with({node(0x1234)}));
    ASSERT_EQ(ftdi_open(), 0);
    char desc[FTDI_DESC_SIZE] = {};
    EXPECT_EQ(ftdi_list(nullptr, desc), 1);
    EXPECT_STREQ(desc, "Seriell-ZX");
    EXPECT_EQ(ftdi_get_latency(), 2);
    EXPECT_EQ(bus_search(0, 0, -1), 0);
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> chips;
    Shown shown;
    bool opens;
};

class UsbAdapterChoiceTest : public UsbOpenTest,
                             public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(UsbAdapterChoiceTest, FindsTheAdapterByItsDescription) {
    const ChoiceCase& c = GetParam();
    std::vector<EmulatedFtdiChip*> chips;
    for (const std::string& d : c.chips) chips.push_back(&add_chip(d));
    EXPECT_EQ(ftdi_open(), c.opens ? 0 : -1);
    EXPECT_EQ(shown(), c.shown);
    // The chip held is one with the description the search settled on.
    std::vector<std::string> held;
    for (EmulatedFtdiChip* chip : chips)
        if (chip->interface_claimed()) held.push_back(chip->description());
    EXPECT_EQ(held,
              c.opens ? std::vector<std::string>{ftdi_link.ftdi_desc} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Usb, UsbAdapterChoiceTest,
    ::testing::Values(
        ChoiceCase{"NoDevice", {}, {{ERR_ERROR, "No Interface 'Seriell-ZX' found!"}}, false},
        ChoiceCase{"OtherDescription",
                   {"USB <-> Serial Cable"},
                   {{ERR_ERROR, "No Interface 'Seriell-ZX' found!"}},
                   false},
        ChoiceCase{"Compatible",
                   {"USB <-> Serial Cable", "FT232R USB UART"},
                   {{ERR_WARNING, "No Interface 'Seriell-ZX' found, but compatible 'FT232R USB "
                                  "UART'!\nTrying to connect..."}},
                   true},
        ChoiceCase{"LongerDescriptionMatches", {"FT232R USB UART", "Seriell-ZX 2"}, {}, true},
        ChoiceCase{"TwoAdapters",
                   {"Seriell-ZX A", "FT232R USB UART", "Seriell-ZX B"},
                   {{ERR_INFO, "2 Interfaces of type 'Seriell-ZX' found, using first available!"}},
                   true},
        // Which of two with the same description opens is the backend's choice.
        ChoiceCase{"SameDescriptionTwice",
                   {"Seriell-ZX", "Seriell-ZX"},
                   {{ERR_INFO, "2 Interfaces of type 'Seriell-ZX' found, using first available!"}},
                   true}),
    [](const auto& test) { return std::string(test.param.name); });

// Collects the access notices the GUI would put into its terminal list.
class NoticeHook {
  public:
    NoticeHook() {
        usb_set_notice_hook([this](const std::string& line) { lines.push_back(line); });
    }
    ~NoticeHook() { usb_set_notice_hook(nullptr); }
    std::vector<std::string> lines;
};

TEST_F(UsbOpenTest, AdapterWithoutPermissionIsNamedWithTheFix) {
    add_chip("Seriell-ZX").refuse_open(true);
    NoticeHook hook;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ftdi_open(), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown(), (Shown{{ERR_ERROR, "No Interface 'Seriell-ZX' found!"}}));
    // One line, though both searches met the device.
    std::string line = usb_access_notice_text("/dev/bus/usb/001/001 (0403:6001)");
    EXPECT_EQ(err, line + "\n");
    EXPECT_EQ(hook.lines, std::vector<std::string>{line});
    EXPECT_NE(line.find("70-selvane-ftdi.rules"), std::string::npos);
    EXPECT_NE(line.find("plugdev"), std::string::npos);
}

TEST_F(UsbOpenTest, OpenRefusedAfterListingNamesTheDevice) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    std::vector<AdapterInfo> adapters;
    ASSERT_EQ(driver->list(adapters), PortStatus::Ok);
    ASSERT_EQ(adapters.size(), 1u);
    chip.refuse_open(true);
    NoticeHook hook;
    testing::internal::CaptureStderr();
    AdapterInfo opened;
    EXPECT_NE(driver->open({AdapterKey::Field::Description, adapters[0].description}, opened),
              PortStatus::Ok);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hook.lines.size(), 1u);
    EXPECT_FALSE(chip.interface_claimed());
}

TEST_F(UsbOpenTest, AdapterHeldByAnotherProgramDoesNotOpen) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    UsbFtdiDriver other;
    AdapterInfo opened;
    ASSERT_EQ(other.open({AdapterKey::Field::Description, "Seriell-ZX"}, opened), PortStatus::Ok);
    NoticeHook hook;
    EXPECT_EQ(ftdi_open(), -1);
    EXPECT_EQ(shown(), (Shown{{ERR_ERROR, "Opening Interface failed (OP)!"}}));
    EXPECT_TRUE(hook.lines.empty()); // not a matter of permission
    EXPECT_EQ(other.close(), PortStatus::Ok);
    EXPECT_TRUE(chip.kernel_driver_bound());
}

TEST_F(UsbOpenTest, RefusedLatencyIsReportedAndTheLinkOpens) {
    EmulatedFtdiChip& chip = add_chip("Seriell-ZX");
    chip.stall(FTDI_REQ_SET_LATENCY);
    EXPECT_EQ(ftdi_open(), 0);
    EXPECT_EQ(shown(), (Shown{{ERR_ERROR, "Interface Setup failed! (LATENCY)"}}));
    EXPECT_EQ(ftdi_get_latency(), 16); // the chip keeps its factory setting
}

} // namespace
