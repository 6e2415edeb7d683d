#pragma once

// The adapter setting picks the backend and the adapter: "usb" for the real
// adapter found by its description, "usb:serial=SERIAL" or
// "usb:path=BUS-PORT.PORT..." for the one adapter with that serial number or
// USB port path, "sim:FILE" for the simulated bus described by a bus file.

#include "link/adapter_choice.h"
#include "link/clock.h"
#include "link/port.h"

#include <memory>
#include <optional>
#include <string>

namespace selvane {

constexpr const char* ADAPTER_ENV = "SELVANE_ADAPTER";
constexpr const char* ADAPTER_DEFAULT = "usb";
// "1" (or any value but "0" and empty): several adapters of the bus
// adapter's description are refused instead of opening the first.
constexpr const char* ADAPTER_STRICT_ENV = "SELVANE_ADAPTER_STRICT";

struct AdapterSetting {
    enum class Kind { Usb, Sim } kind = Kind::Usb;
    std::string file = {};     // the bus file of a simulated bus
    AdapterChoice choice = {}; // which of the backend's adapters to open
};

// Parses a setting; on a bad one returns nothing and says why in error.
std::optional<AdapterSetting> parse_adapter_setting(const std::string& text, std::string& error);
// The setting from SELVANE_ADAPTER, or "usb" when it is not set.
std::string adapter_setting_from_env();
bool adapter_strict_from_env();

// A backend, the clock it runs on and the adapter choice, installed for the
// link for as long as the object lives.
class AdapterBackend {
  public:
    AdapterBackend(std::unique_ptr<Port> port, std::unique_ptr<Clock> clock,
                   const AdapterChoice& choice = {});
    ~AdapterBackend();
    AdapterBackend(const AdapterBackend&) = delete;
    AdapterBackend& operator=(const AdapterBackend&) = delete;

    Port& port() { return *port_; }

  private:
    std::unique_ptr<Port> port_;
    std::unique_ptr<Clock> clock_; // null: the real clock
};

// Builds the backend of a setting, strict when SELVANE_ADAPTER_STRICT asks
// for it. A simulated bus runs in virtual time at the bus file's pace unless
// pace overrides it. A bus file that cannot be loaded is reported as an Error
// and gives null.
std::unique_ptr<AdapterBackend> make_adapter_backend(const AdapterSetting& setting,
                                                     std::optional<double> pace = std::nullopt);

} // namespace selvane
