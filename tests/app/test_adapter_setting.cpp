#include "app/adapter_setting.h"
#include "diag/scoped_handler.h"

#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "link/usb_rx_clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace selvane;

TEST(AdapterSetting, ParsesUsbAndSim) {
    std::string error;
    auto usb = parse_adapter_setting("usb", error);
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->kind, AdapterSetting::Kind::Usb);
    auto sim = parse_adapter_setting("sim:dir/bus.json", error);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->kind, AdapterSetting::Kind::Sim);
    EXPECT_EQ(sim->file, "dir/bus.json");
    for (const char* bad : {"", "sim:", "USB", "serial:/dev/ttyUSB0"}) {
        EXPECT_FALSE(parse_adapter_setting(bad, error)) << bad;
        EXPECT_NE(error.find("use usb or sim:FILE"), std::string::npos);
    }
}

TEST(AdapterSetting, EnvironmentGivesTheDefault) {
    unsetenv(ADAPTER_ENV);
    EXPECT_EQ(adapter_setting_from_env(), "usb");
    setenv(ADAPTER_ENV, "sim:x.json", 1);
    EXPECT_EQ(adapter_setting_from_env(), "sim:x.json");
    unsetenv(ADAPTER_ENV);
}

TEST(AdapterSetting, SimulatedBackendRunsInVirtualTimeWhileItLives) {
    AdapterSetting setting{AdapterSetting::Kind::Sim, SELVANE_SOURCE_DIR "/examples/demo-bus.json"};
    {
        auto backend = make_adapter_backend(setting, 0.0);
        ASSERT_TRUE(backend);
        EXPECT_EQ(ftdi_driver(), &backend->driver());
        EXPECT_NE(dynamic_cast<VirtualClock*>(&selvane::clock()), nullptr);
    }
    EXPECT_EQ(ftdi_driver(), nullptr);
    EXPECT_EQ(dynamic_cast<VirtualClock*>(&selvane::clock()), nullptr);
}

// libftdi signals nothing: without the backend's clock the link's receive
// wait would never ask the chip and every echo would time out.
TEST(AdapterSetting, UsbBackendWaitsForEchoesThroughItsOwnClock) {
    {
        auto backend = make_adapter_backend({AdapterSetting::Kind::Usb, {}});
        ASSERT_TRUE(backend);
        EXPECT_NE(dynamic_cast<UsbFtdiDriver*>(&backend->driver()), nullptr);
        EXPECT_NE(dynamic_cast<UsbRxClock*>(&selvane::clock()), nullptr);
    }
    EXPECT_EQ(dynamic_cast<UsbRxClock*>(&selvane::clock()), nullptr);
}

TEST(AdapterSetting, UnloadableBusFileIsAnErrorReport) {
    test::RecordingReportSink reports;
    std::unique_ptr<AdapterBackend> backend;
    {
        ScopedHandler<ReportSink> installed(set_report_sink, &reports);
        backend = make_adapter_backend({AdapterSetting::Kind::Sim, "/nonexistent/bus.json"});
    }
    EXPECT_FALSE(backend);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    EXPECT_NE(reports.reports()[0].text.find("/nonexistent/bus.json"), std::string::npos);
}
