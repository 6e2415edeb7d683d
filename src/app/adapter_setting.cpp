#include "app/adapter_setting.h"

#include "diag/report.h"
#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "link/usb_rx_clock.h"
#include "sim/sim_config.h"
#include "sim/sim_driver.h"

#include <cstdlib>

namespace selvane {

std::optional<AdapterSetting> parse_adapter_setting(const std::string& text, std::string& error) {
    if (text == "usb") return AdapterSetting{AdapterSetting::Kind::Usb, {}};
    if (text.rfind("sim:", 0) == 0 && text.size() > 4)
        return AdapterSetting{AdapterSetting::Kind::Sim, text.substr(4)};
    error = "unknown adapter setting '" + text + "' (use usb or sim:FILE)";
    return std::nullopt;
}

std::string adapter_setting_from_env() {
    const char* value = std::getenv(ADAPTER_ENV);
    return value && *value ? value : ADAPTER_DEFAULT;
}

AdapterBackend::AdapterBackend(std::unique_ptr<FtdiDriver> driver, std::unique_ptr<Clock> clock)
    : driver_(std::move(driver)), clock_(std::move(clock)) {
    ftdi_set_driver(driver_.get());
    set_clock(clock_.get());
}

AdapterBackend::~AdapterBackend() {
    ftdi_set_driver(nullptr);
    set_clock(nullptr);
}

std::unique_ptr<AdapterBackend> make_adapter_backend(const AdapterSetting& setting,
                                                     std::optional<double> pace) {
    if (setting.kind == AdapterSetting::Kind::Usb) {
        auto driver = std::make_unique<UsbFtdiDriver>();
        auto clock = std::make_unique<UsbRxClock>(*driver);
        return std::make_unique<AdapterBackend>(std::move(driver), std::move(clock));
    }
    try {
        sim::SimBusConfig config = sim::load_sim_config(setting.file);
        auto clock = std::make_unique<VirtualClock>(pace.value_or(config.pace));
        return std::make_unique<AdapterBackend>(std::make_unique<sim::SimDriver>(config),
                                                std::move(clock));
    } catch (const sim::SimConfigError& e) {
        err_report(ERR_ERROR, "%s", e.what());
        return nullptr;
    }
}

} // namespace selvane
