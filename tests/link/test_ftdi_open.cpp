#include "link/ftdi_link.h"

#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

using namespace selvane;
using test::RecordedReport;

namespace {

class FtdiOpenTest : public test::SimBusTest {
  protected:
    int open_with(const std::vector<std::string>& descriptions,
                  std::vector<sim::SimFault> fail = {}) {
        sim::SimBusConfig config;
        config.adapters.clear();
        for (const std::string& d : descriptions) config.adapters.push_back({d});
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
    EXPECT_EQ(driver->settings().adapter.description, "FT232R USB UART");
}

TEST_F(FtdiOpenTest, SeveralAdaptersOpenTheLastDescriptionFound) {
    EXPECT_EQ(open_with({"Seriell-ZX A", "Other", "Seriell-ZX B", "FT232R USB UART"}), 0);
    EXPECT_EQ(
        shown(),
        (Shown{{ERR_INFO, "2 Interfaces of type 'Seriell-ZX' found, using first available!"}}));
    EXPECT_STREQ(ftdi_link.ftdi_desc, "Seriell-ZX B");
    EXPECT_EQ(driver->settings().adapter.description, "Seriell-ZX B");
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
    EXPECT_EQ(std::tuple(s.data_bits, s.stop_bits, s.parity),
              std::tuple(8, StopBits::One, Parity::None));
    EXPECT_EQ(std::tuple(s.read_timeout_ms, s.write_timeout_ms), std::tuple(5000u, 1000u));
    EXPECT_EQ(s.flow_control, FlowControl::None);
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
    // A failed open leaves the adapter free for the next attempt.
    EXPECT_EQ(driver->settings().open, c.result == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FtdiSetupStepTest,
    ::testing::Values(StepCase{"FT_OpenEx", "Opening Interface failed (OP)!", -1},
                      StepCase{"FT_SetBaudRate", "Interface Setup failed! (BD)", -1},
                      StepCase{"FT_SetDataCharacteristics", "Interface Setup failed! (DC)", -1},
                      StepCase{"FT_SetTimeouts", "Interface Setup failed! (TO)", -1},
                      StepCase{"FT_SetFlowControl", "Interface Setup failed! (FLOW)", -1},
                      StepCase{"FT_SetLatencyTimer", "Interface Setup failed! (LATENCY)", 0},
                      StepCase{"FT_SetUSBParameters", "Interface Setup failed! (BUFFERSIZE)", 0},
                      StepCase{"FT_Purge", nullptr, 0}));

// Two bus adapters, one of another description, and a chip that shares B's
// serial number, as cheap clones do.
const std::vector<AdapterInfo> plant = {{"Seriell-ZX", "A1", "1-1.2"},
                                        {"Seriell-ZX", "B2", "1-1.3"},
                                        {"USB <-> Serial Cable", "C3", "1-4"},
                                        {"FT232R USB UART", "B2", "2-1"}};
const std::string plant_list = "\nAdapters found:\n'Seriell-ZX' serial=A1 path=1-1.2\n'Seriell-ZX' "
                               "serial=B2 path=1-1.3\n'USB <-> Serial Cable' serial=C3 path=1-4\n"
                               "'FT232R USB UART' serial=B2 path=2-1";

struct ChoiceCase {
    const char* name;
    AdapterChoice choice;
    int opened;         // index into plant, -1: refused
    std::string report; // the one report, or none
};

class FtdiChoiceTest : public FtdiOpenTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FtdiChoiceTest, OpensTheNamedAdapterOrRefusesNamingThoseFound) {
    const ChoiceCase& c = GetParam();
    sim::SimBusConfig config;
    config.adapters = plant;
    install(config);
    ftdi_link.ftdi_choice = c.choice;
    EXPECT_EQ(ftdi_open(), c.opened >= 0 ? 0 : -1);
    Shown expected;
    if (!c.report.empty()) expected.emplace_back(c.opened >= 0 ? ERR_INFO : ERR_ERROR, c.report);
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(driver->settings().open, c.opened >= 0);
    if (c.opened >= 0) {
        EXPECT_EQ(driver->settings().adapter, plant[c.opened]);
        EXPECT_EQ(ftdi_link.ftdi_adapter, plant[c.opened]);
        EXPECT_EQ(ftdi_link.ftdi_desc, plant[c.opened].description);
    }
}

using Field = AdapterKey::Field;
INSTANTIATE_TEST_SUITE_P(
    Choice, FtdiChoiceTest,
    ::testing::Values(
        ChoiceCase{"Serial", {Field::Serial, "A1"}, 0, ""},
        ChoiceCase{"Path", {Field::Path, "1-1.3"}, 1, ""},
        ChoiceCase{"OtherDescriptionBySerial", {Field::Serial, "C3"}, 2, ""},
        ChoiceCase{"PathOfAChipWithASharedSerial", {Field::Path, "2-1"}, 3, ""},
        ChoiceCase{"SharedSerial",
                   {Field::Serial, "B2"},
                   -1,
                   "2 Interfaces with serial number 'B2' found, none opened: name one with "
                   "usb:path=PATH!" +
                       plant_list},
        ChoiceCase{"UnknownSerial",
                   {Field::Serial, "ZZ"},
                   -1,
                   "No Interface with serial number 'ZZ' found!" + plant_list},
        ChoiceCase{"UnknownPath",
                   {Field::Path, "1-1"},
                   -1,
                   "No Interface with USB port '1-1' found!" + plant_list},
        ChoiceCase{
            "FirstOfTwo", {}, 0, "2 Interfaces of type 'Seriell-ZX' found, using first available!"},
        ChoiceCase{"StrictRefusesTwo",
                   {Field::Description, "", true},
                   -1,
                   "2 Interfaces of type 'Seriell-ZX' found, none opened: name one with "
                   "usb:serial=SERIAL or usb:path=PATH!" +
                       plant_list}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FtdiOpenTest, StrictOpensASingleAdapter) {
    sim::SimBusConfig config;
    config.adapters = {{"Seriell-ZX", "A1"}, {"FT232R USB UART", "B2"}};
    install(config);
    ftdi_link.ftdi_choice.strict = true;
    EXPECT_EQ(ftdi_open(), 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(FtdiOpenTest, RefusalListsWhatFitsIntoOneReport) {
    sim::SimBusConfig config;
    config.adapters.clear();
    install(config);
    ftdi_link.ftdi_choice = {Field::Serial, "X"};
    EXPECT_EQ(ftdi_open(), -1);
    EXPECT_EQ(shown(), (Shown{{ERR_ERROR, "No Interface with serial number 'X' found!\nAdapters "
                                          "found: none"}}));

    for (int i = 0; i < 20; ++i)
        config.adapters.push_back(
            {"Seriell-ZX", "SERIAL" + std::to_string(i), "1-1." + std::to_string(i + 1)});
    install(config);
    reports.clear();
    EXPECT_EQ(ftdi_open(), -1);
    ASSERT_EQ(shown().size(), 1u);
    const std::string text = shown()[0].second;
    EXPECT_LT(text.size(), size_t{ERR_FORMAT_SIZE});
    EXPECT_NE(text.find("'Seriell-ZX' serial=SERIAL0 path=1-1.1\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with(" more")) << text;
}

TEST_F(FtdiOpenTest, OpeningAnOpenLinkIsFatal) {
    open_with({"Seriell-ZX"});
    EXPECT_EXIT(ftdi_open(), ::testing::ExitedWithCode(255),
                "'ftdi_init == 0'\n\nLine: [0-9]+, File: 'ftdi_link.cpp'!");
}

} // namespace
