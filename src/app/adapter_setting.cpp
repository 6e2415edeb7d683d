#include "app/adapter_setting.h"

#include "diag/report.h"
#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "sim/sim_config.h"
#include "sim/sim_driver.h"

#include <cstdlib>
#include <cstring>
#include <regex>

namespace selvane {

namespace {

constexpr const char* USB_SERIAL = "usb:serial=";
constexpr const char* USB_PATH = "usb:path=";

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A USB serial number as a chip reports it: printable characters, no blank.
bool valid_serial(const std::string& serial) {
    if (serial.empty() || serial.size() > 63) return false;
    for (unsigned char c : serial)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// "1-1.4.2": the bus, then up to seven hub ports.
bool valid_path(const std::string& path) {
    static const std::regex form("[1-9][0-9]{0,2}-[1-9][0-9]{0,2}(\\.[1-9][0-9]{0,2}){0,6}");
    return std::regex_match(path, form);
}

} // namespace

std::optional<AdapterSetting> parse_adapter_setting(const std::string& text, std::string& error) {
    using Field = AdapterKey::Field;
    if (text == "usb") return AdapterSetting{};
    if (starts_with(text, USB_SERIAL) && valid_serial(text.substr(std::strlen(USB_SERIAL))))
        return AdapterSetting{
            AdapterSetting::Kind::Usb, {}, {Field::Serial, text.substr(std::strlen(USB_SERIAL))}};
    if (starts_with(text, USB_PATH) && valid_path(text.substr(std::strlen(USB_PATH))))
        return AdapterSetting{
            AdapterSetting::Kind::Usb, {}, {Field::Path, text.substr(std::strlen(USB_PATH))}};
    if (starts_with(text, "sim:") && text.size() > 4)
        return AdapterSetting{AdapterSetting::Kind::Sim, text.substr(4), {}};
    error = "unknown adapter setting '" + text +
            "' (use usb, usb:serial=SERIAL, usb:path=BUS-PORT.PORT... or sim:FILE)";
    return std::nullopt;
}

std::string adapter_setting_from_env() {
    const char* value = std::getenv(ADAPTER_ENV);
    return value && *value ? value : ADAPTER_DEFAULT;
}

bool adapter_strict_from_env() {
    const char* value = std::getenv(ADAPTER_STRICT_ENV);
    return value && *value && std::strcmp(value, "0") != 0;
}

AdapterBackend::AdapterBackend(std::unique_ptr<Port> port, std::unique_ptr<Clock> clock,
                               const AdapterChoice& choice)
    : port_(std::move(port)), clock_(std::move(clock)) {
    ftdi_set_port(port_.get());
    ftdi_link.ftdi_choice = choice;
    set_clock(clock_.get());
}

AdapterBackend::~AdapterBackend() {
    ftdi_set_port(nullptr);
    ftdi_link.ftdi_choice = {};
    set_clock(nullptr);
}

std::unique_ptr<AdapterBackend> make_adapter_backend(const AdapterSetting& setting,
                                                     std::optional<double> pace) {
    AdapterChoice choice = setting.choice;
    choice.strict = adapter_strict_from_env();
    if (setting.kind == AdapterSetting::Kind::Usb)
        return std::make_unique<AdapterBackend>(std::make_unique<UsbFtdiDriver>(), nullptr, choice);
    try {
        sim::SimBusConfig config = sim::load_sim_config(setting.file);
        auto clock = std::make_unique<VirtualClock>(pace.value_or(config.pace));
        return std::make_unique<AdapterBackend>(std::make_unique<sim::SimDriver>(config),
                                                std::move(clock), choice);
    } catch (const sim::SimConfigError& e) {
        err_report(ERR_ERROR, "%s", e.what());
        return nullptr;
    }
}

} // namespace selvane
