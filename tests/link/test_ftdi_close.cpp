#include "link/ftdi_link.h"

#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

class FtdiCloseTest : public test::SimBusTest {};

TEST_F(FtdiCloseTest, CleanCloseClearsRtsAndClosesTheDevice) {
    auto& drv = start();
    ftdi_set_rts(0);
    EXPECT_EQ(ftdi_close(), 0);
    EXPECT_EQ(ftdi_link.ftdi_init, 0);
    EXPECT_EQ(ftdi_link.ftdi_handle, nullptr);
    EXPECT_EQ(ftdi_link.ftdi_adapter, AdapterInfo{});
    EXPECT_FALSE(drv.settings().open);
    EXPECT_FALSE(drv.settings().rts);
    EXPECT_TRUE(reports.reports().empty());
}

struct CloseCase {
    std::vector<std::string> failing;
    const char* first_message;
};

class FtdiCloseFailureTest : public FtdiCloseTest,
                             public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FtdiCloseFailureTest, OnlyTheFirstFailureIsReportedAndEveryStepRuns) {
    auto& drv = start();
    for (const auto& op : GetParam().failing) drv.fail(op);
    EXPECT_EQ(ftdi_close(), -1);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    EXPECT_EQ(reports.reports()[0].text, GetParam().first_message);
    EXPECT_EQ(ftdi_link.ftdi_init, 0);
    bool close_failed = std::find(GetParam().failing.begin(), GetParam().failing.end(),
                                  "FT_Close") != GetParam().failing.end();
    EXPECT_EQ(drv.settings().open, close_failed);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FtdiCloseFailureTest,
    ::testing::Values(CloseCase{{"FT_SetFlowControl"}, "Interface Shutdown failed! (FLOW)"},
                      CloseCase{{"FT_SetFlowControl", "FT_ClrRts"},
                                "Interface Shutdown failed! (FLOW)"},
                      CloseCase{{"FT_ClrRts"}, "Interface Shutdown failed! (CRTS)"},
                      CloseCase{{"FT_ClrRts", "FT_Close"}, "Interface Shutdown failed! (CRTS)"},
                      CloseCase{{"FT_Close"}, "Interface Shutdown failed! (CLOSE)"}));

TEST_F(FtdiCloseTest, ClosingAClosedLinkIsFatal) {
    install({});
    EXPECT_EXIT(ftdi_close(), ::testing::ExitedWithCode(255), "'ftdi_init != 0'");
}

} // namespace
