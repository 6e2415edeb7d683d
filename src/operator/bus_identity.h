#pragma once

// The bus's name: which of a plant's buses a reading, a file or a window
// belongs to, since a node's address is unique only on its own bus. Every
// output that leaves the program takes it from here (JSON, MQTT, the
// backup, the window's caption, the service status). It is set once per
// run, when the link is open, before any output is made.

#include <string>

namespace selvane {

constexpr const char* BUS_ID_ENV = "SELVANE_BUS_ID";
// The name of a simulated bus, and of a real adapter, that has no serial number.
constexpr const char* BUS_ID_SIM = "sim";
constexpr const char* BUS_ID_USB = "usb";
constexpr size_t BUS_ID_MAX = 64;

// Why name cannot name a bus, or empty when it can: 1 to 64 letters,
// digits, '.', '_' and '-', beginning with a letter or digit, so that it
// can stand in an MQTT topic level, a file name and a service instance.
std::string bus_id_problem(const std::string& name);

// The name an adapter gives its bus: its serial number, with characters a
// name may not hold made '_', or fallback when it has none.
std::string bus_id_from_serial(const std::string& serial, const std::string& fallback);

// A window's caption with the bus's name: "Selvane - V1.50 - line1"; the
// caption alone while the bus has none.
std::string bus_caption(const std::string& caption, const std::string& bus);

// The run's bus name; empty until it is set.
const std::string& bus_id();
void set_bus_id(const std::string& id);

} // namespace selvane
