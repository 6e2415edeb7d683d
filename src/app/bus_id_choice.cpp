#include "app/bus_id_choice.h"

#include "link/ftdi_link.h"
#include "operator/bus_identity.h"

#include <cstdlib>

namespace selvane {

std::string bus_id_from_env() {
    const char* value = std::getenv(BUS_ID_ENV);
    return value ? value : "";
}

std::string choose_bus_id(const std::string& given, const AdapterSetting& setting) {
    if (!given.empty()) return given;
    const char* fallback = setting.kind == AdapterSetting::Kind::Sim ? BUS_ID_SIM : BUS_ID_USB;
    const std::string serial = ftdi_link.ftdi_init ? ftdi_link.ftdi_adapter.serial : "";
    return bus_id_from_serial(serial, fallback);
}

} // namespace selvane
