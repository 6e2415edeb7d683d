#pragma once

// The plant's systems that take the readings besides the CSV file and MQTT:
// the Prometheus metrics (served, or written for node_exporter's textfile
// collector), the Modbus TCP server and the InfluxDB lines on stdout. Each
// is off unless its option asks for it; the logging cycles and the
// measurements hand them their readings.

#include "engine/node_reading.h"
#include "operator/data_logger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace selvane::cli {

struct PlantOptions {
    std::string metrics;          // --metrics HOST:PORT
    std::string metrics_textfile; // --metrics-textfile DIR
    std::string modbus;           // --modbus HOST:PORT
    int modbus_unit = 1;          // --modbus-unit
    bool influx = false;          // --format influx
};

class PlantServices;

// --metrics, --metrics-textfile, --modbus and --modbus-unit.
void add_plant_options(CLI::App& app, PlantOptions& options);

// Checks the options before anything starts; false, and why in error.
bool check_plant_options(const PlantOptions& options, std::string& error);

// Stops the servers and writes out the lines still queued.
struct StopPlantServices {
    void operator()(PlantServices* services) const;
};
using PlantServicesHandle = std::unique_ptr<PlantServices, StopPlantServices>;

// Starts what the options ask for (servers listen from here on); null, and
// why in error, when a server cannot listen.
PlantServicesHandle start_plant_services(const PlantOptions& options, std::string& error);

// The services the cycles below go to; null for none.
void set_plant_services(PlantServices* services);

// A logging cycle: metrics, textfile and Modbus registers.
// adapter_reconnects counts the times the link came back during the run.
void plant_log_cycle(const LogCycle& cycle, uint64_t adapter_reconnects);
// The readings of a measurement or logging cycle: InfluxDB lines.
void plant_readings(const std::vector<NodeReading>& readings);

} // namespace selvane::cli
