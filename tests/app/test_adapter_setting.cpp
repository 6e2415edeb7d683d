#include "app/adapter_setting.h"
#include "diag/scoped_handler.h"

#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace selvane;

TEST(AdapterSetting, ParsesUsbAndSim) {
    using Field = AdapterKey::Field;
    std::string error;
    const std::pair<const char*, AdapterChoice> usb[] = {
        {"usb", {}},
        {"usb:serial=A1B2-c3", {Field::Serial, "A1B2-c3"}},
        {"usb:path=1-1", {Field::Path, "1-1"}},
        {"usb:path=3-1.4.2", {Field::Path, "3-1.4.2"}},
        {"usb:path=12-10.1.2.3.4.5.6", {Field::Path, "12-10.1.2.3.4.5.6"}},
    };
    for (const auto& [text, choice] : usb) {
        auto setting = parse_adapter_setting(text, error);
        ASSERT_TRUE(setting) << text;
        EXPECT_EQ(setting->kind, AdapterSetting::Kind::Usb);
        EXPECT_EQ(setting->choice, choice) << text;
    }
    auto sim = parse_adapter_setting("sim:dir/bus.json", error);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->kind, AdapterSetting::Kind::Sim);
    EXPECT_EQ(sim->file, "dir/bus.json");
    for (const char* bad :
         {"", "sim:", "USB", "serial:/dev/ttyUSB0", "usb:", "usb:serial=", "usb:serial=A B",
          "usb:serial=A\x01", "usb:path=", "usb:path=1", "usb:path=1-", "usb:path=1-1.",
          "usb:path=0-1", "usb:path=1-x", "usb:path=1-1.2.3.4.5.6.7.8", "usb:port=1-1"}) {
        EXPECT_FALSE(parse_adapter_setting(bad, error)) << bad;
        EXPECT_NE(error.find("use usb, usb:serial=SERIAL, usb:path=BUS-PORT.PORT... or sim:FILE"),
                  std::string::npos);
    }
}

TEST(AdapterSetting, EnvironmentGivesTheDefault) {
    unsetenv(ADAPTER_ENV);
    EXPECT_EQ(adapter_setting_from_env(), "usb");
    setenv(ADAPTER_ENV, "sim:x.json", 1);
    EXPECT_EQ(adapter_setting_from_env(), "sim:x.json");
    unsetenv(ADAPTER_ENV);
    for (const auto& [value, strict] :
         {std::pair("1", true), {"yes", true}, {"0", false}, {"", false}}) {
        setenv(ADAPTER_STRICT_ENV, value, 1);
        EXPECT_EQ(adapter_strict_from_env(), strict) << value;
    }
    unsetenv(ADAPTER_STRICT_ENV);
    EXPECT_FALSE(adapter_strict_from_env());
}

TEST(AdapterSetting, SimulatedBackendRunsInVirtualTimeWhileItLives) {
    AdapterSetting setting{AdapterSetting::Kind::Sim, SELVANE_SOURCE_DIR "/examples/demo-bus.json"};
    {
        auto backend = make_adapter_backend(setting, 0.0);
        ASSERT_TRUE(backend);
        EXPECT_EQ(ftdi_port(), &backend->port());
        EXPECT_NE(dynamic_cast<VirtualClock*>(&selvane::clock()), nullptr);
    }
    EXPECT_EQ(ftdi_port(), nullptr);
    EXPECT_EQ(dynamic_cast<VirtualClock*>(&selvane::clock()), nullptr);
}

// The link looks for the adapter the setting names, as strict as the
// environment asks, while the backend lives.
TEST(AdapterSetting, UsbBackendHandsTheChoiceToTheLink) {
    std::string error;
    auto setting = parse_adapter_setting("usb:serial=A1", error);
    ASSERT_TRUE(setting);
    setenv(ADAPTER_STRICT_ENV, "1", 1);
    {
        auto backend = make_adapter_backend(*setting);
        ASSERT_TRUE(backend);
        EXPECT_NE(dynamic_cast<UsbFtdiDriver*>(&backend->port()), nullptr);
        EXPECT_EQ(ftdi_link.ftdi_choice, (AdapterChoice{AdapterKey::Field::Serial, "A1", true}));
    }
    unsetenv(ADAPTER_STRICT_ENV);
    EXPECT_EQ(ftdi_link.ftdi_choice, AdapterChoice{});
    EXPECT_EQ(ftdi_port(), nullptr);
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
