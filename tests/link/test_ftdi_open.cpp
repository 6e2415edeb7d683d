#include "link/ftdi_link.h"

#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

using namespace selvane;
using test::RecordedReport;

namespace {

class FtdiOpenTest : public test::SimBusTest {
  protected:
    int open_with(std::vector<std::string> adapters, std::vector<sim::SimFault> fail = {}) {
        sim::SimBusConfig config;
        config.adapters = std::move(adapters);
        config.fail = std::move(fail);
        install(config);
        return ftdi_open();
    }
    std::vector<std::pair<int, std::string>> shown() {
        std::vector<std::pair<int, std::string>> out;
        for (const RecordedReport& r : reports.reports()) out.emplace_back(r.level, r.text);
        return out;
    }
    using Shown = std::vector<std::pair<int, std::string>>;
};

TEST_F(FtdiOpenTest, NoAdapterIsAnError) {
    EXPECT_EQ(open_with({}), -1);
    EXPECT_EQ(shown(), (Shown{{ERR_ERROR, "No Interface 'Seriell-ZX' found!"}}));
    EXPECT_EQ(ftdi_link.ftdi_init, 0);
}

TEST_F(FtdiOpenTest, CompatibleAdapterIsUsedAfterAWarning) {
    EXPECT_EQ(open_with({"FT232R USB UART"}), 0);
    EXPECT_EQ(shown(), (Shown{{ERR_WARNING, "No Interface 'Seriell-ZX' found, but compatible "
                                            "'FT232R USB UART'!\nTrying to connect..."}}));
    EXPECT_EQ(ftdi_link.ftdi_init, 1);
    EXPECT_EQ(driver->settings().description, "FT232R USB UART");
}

TEST_F(FtdiOpenTest, SeveralAdaptersOpenTheLastDescriptionFound) {
    EXPECT_EQ(open_with({"Seriell-ZX A", "Other", "Seriell-ZX B", "FT232R USB UART"}), 0);
    EXPECT_EQ(
        shown(),
        (Shown{{ERR_INFO, "2 Interfaces of type 'Seriell-ZX' found, using first available!"}}));
    EXPECT_STREQ(ftdi_link.ftdi_desc, "Seriell-ZX B");
    EXPECT_EQ(driver->settings().description, "Seriell-ZX B");
}

TEST_F(FtdiOpenTest, FailedCountInTheFirstSearchStillRunsTheSecond) {
    EXPECT_EQ(open_with({"FT232R USB UART"}, {{"FT_ListDevices", 1}}), 0);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].first, ERR_WARNING);
}

TEST_F(FtdiOpenTest, UnreadableDescriptionIsSkipped) {
    // Calls: 1 count, 2 first description, 3 second description.
    EXPECT_EQ(open_with({"Seriell-ZX", "Seriell-ZX"}, {{"FT_ListDevices", 2}}), 0);
    EXPECT_TRUE(shown().empty()); // one match left, so no Info
}

TEST_F(FtdiOpenTest, UartIsConfiguredAsTheBusNeedsIt) {
    EXPECT_EQ(open_with({"Seriell-ZX"}), 0);
    auto s = driver->settings();
    EXPECT_EQ(s.baud, 9600u);
    EXPECT_EQ(std::tuple(s.data_bits, s.stop_bits, s.parity), std::tuple(8, 0, 0));
    EXPECT_EQ(std::tuple(s.read_timeout_ms, s.write_timeout_ms), std::tuple(5000u, 1000u));
    EXPECT_EQ(s.flow_control, 0);
    EXPECT_EQ(s.event_mask, FT_EVENT_RXCHAR);
    EXPECT_EQ(s.latency_ms, 2);
    EXPECT_EQ(std::tuple(s.usb_in_size, s.usb_out_size), std::tuple(64u, 64u));
    EXPECT_TRUE(shown().empty());
}

struct StepCase {
    const char* op;
    const char* message;
    int result; // -1: the open stops; 0: it goes on
};

class FtdiSetupStepTest : public FtdiOpenTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FtdiSetupStepTest, FailedStepIsReportedAndStopsOrGoesOn) {
    auto c = GetParam();
    EXPECT_EQ(open_with({"Seriell-ZX"}, {{c.op, 0}}), c.result);
    if (c.message)
        EXPECT_EQ(shown(), (Shown{{ERR_ERROR, c.message}}));
    else
        EXPECT_TRUE(shown().empty());
    EXPECT_EQ(ftdi_link.ftdi_init, c.result == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FtdiSetupStepTest,
    ::testing::Values(StepCase{"FT_OpenEx", "Opening Interface failed (OP)!", -1},
                      StepCase{"FT_SetBaudRate", "Interface Setup failed! (BD)", -1},
                      StepCase{"FT_SetDataCharacteristics", "Interface Setup failed! (DC)", -1},
                      StepCase{"FT_SetTimeouts", "Interface Setup failed! (TO)", -1},
                      StepCase{"FT_SetFlowControl", "Interface Setup failed! (FLOW)", -1},
                      StepCase{"FT_SetEventNotification", "Interface Setup failed! (EVNO)", -1},
                      StepCase{"FT_SetLatencyTimer", "Interface Setup failed! (LATENCY)", 0},
                      StepCase{"FT_SetUSBParameters", "Interface Setup failed! (BUFFERSIZE)", 0},
                      StepCase{"FT_Purge", nullptr, 0}));

TEST_F(FtdiOpenTest, OpeningAnOpenLinkIsFatal) {
    open_with({"Seriell-ZX"});
    EXPECT_EXIT(ftdi_open(), ::testing::ExitedWithCode(255),
                "'ftdi_init == 0'\n\nLine: [0-9]+, File: 'ftdi_link.cpp'!");
}

} // namespace
