#pragma once

// Which name the run gives its bus: the one asked for (--bus-id, or
// SELVANE_BUS_ID), else the open adapter's serial number, else "sim" for a
// simulated bus and "usb" for an adapter without one.

#include "app/adapter_setting.h"

#include <string>

namespace selvane {

// SELVANE_BUS_ID, or empty when it is not set.
std::string bus_id_from_env();

// The bus id once the link is open; given is empty when none was asked for.
std::string choose_bus_id(const std::string& given, const AdapterSetting& setting);

} // namespace selvane
