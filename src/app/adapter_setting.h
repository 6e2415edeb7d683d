#pragma once

// The adapter setting picks the driver backend: "usb" for a real adapter,
// "sim:FILE" for the simulated bus described by a bus file.

#include "link/clock.h"
#include "link/ftdi_drv.h"

#include <memory>
#include <optional>
#include <string>

namespace selvane {

constexpr const char* ADAPTER_ENV = "SELVANE_ADAPTER";
constexpr const char* ADAPTER_DEFAULT = "usb";

struct AdapterSetting {
    enum class Kind { Usb, Sim } kind = Kind::Usb;
    std::string file; // the bus file of a simulated bus
};

// Parses a setting; on a bad one returns nothing and says why in error.
std::optional<AdapterSetting> parse_adapter_setting(const std::string& text, std::string& error);
// The setting from SELVANE_ADAPTER, or "usb" when it is not set.
std::string adapter_setting_from_env();

// A driver backend and the clock it runs on, installed as the link's driver
// and the process clock for as long as the object lives.
class AdapterBackend {
  public:
    AdapterBackend(std::unique_ptr<FtdiDriver> driver, std::unique_ptr<Clock> clock);
    ~AdapterBackend();
    AdapterBackend(const AdapterBackend&) = delete;
    AdapterBackend& operator=(const AdapterBackend&) = delete;

    FtdiDriver& driver() { return *driver_; }

  private:
    std::unique_ptr<FtdiDriver> driver_;
    std::unique_ptr<Clock> clock_; // null: the real clock
};

// Builds the backend of a setting. A simulated bus runs in virtual time at
// the bus file's pace unless pace overrides it. A bus file that cannot be
// loaded is reported as an Error and gives null.
std::unique_ptr<AdapterBackend> make_adapter_backend(const AdapterSetting& setting,
                                                     std::optional<double> pace = std::nullopt);

} // namespace selvane
