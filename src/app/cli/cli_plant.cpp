#include "app/cli/cli_plant.h"

#include "app/cli/cli_publish.h"
#include "app/publish/influx_line.h"
#include "app/publish/line_feed.h"
#include "app/publish/metrics_server.h"
#include "app/publish/metrics_textfile.h"
#include "app/publish/modbus_server.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/bus_identity.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <unistd.h>

namespace selvane::cli {

class PlantServices {
  public:
    std::unique_ptr<MetricsServer> metrics_server;
    std::unique_ptr<PlantMetrics> metrics_alone; // for the textfile without a server
    std::unique_ptr<MetricsTextfile> textfile;
    std::unique_ptr<ModbusServer> modbus;
    std::unique_ptr<LineFeed> influx;

    PlantMetrics* metrics() {
        return metrics_server ? &metrics_server->metrics() : metrics_alone.get();
    }
};

namespace {

PlantServices* services = nullptr;

} // namespace

void add_plant_options(CLI::App& app, PlantOptions& o) {
    app.add_option("--metrics", o.metrics,
                   "serve the logger's metrics for Prometheus at http://HOST:PORT/metrics")
        ->option_text("HOST:PORT");
    app.add_option("--metrics-textfile", o.metrics_textfile,
                   "write the metrics into DIR/selvane-BUS.prom after every cycle, for "
                   "node_exporter's textfile collector")
        ->option_text("DIR");
    app.add_option("--modbus", o.modbus,
                   "serve the latest readings as Modbus TCP input registers on HOST:PORT")
        ->option_text("HOST:PORT");
    app.add_option("--modbus-unit", o.modbus_unit, "the Modbus server's unit id (default 1)")
        ->check(CLI::Range(1, 255).description(""))
        ->option_text("1..255");
}

bool check_plant_options(const PlantOptions& o, std::string& error) {
    if (!o.metrics.empty() && !parse_listen_address("--metrics", o.metrics, error)) return false;
    if (!o.modbus.empty() && !parse_listen_address("--modbus", o.modbus, error)) return false;
    if (!o.metrics_textfile.empty() && !std::filesystem::is_directory(o.metrics_textfile)) {
        error = "--metrics-textfile: '" + o.metrics_textfile + "' is not a folder";
        return false;
    }
    return true;
}

PlantServicesHandle start_plant_services(const PlantOptions& o, std::string& error) {
    PlantServicesHandle s(new PlantServices);
    if (!o.metrics.empty()) {
        s->metrics_server = std::make_unique<MetricsServer>();
        if (!s->metrics_server->start(*parse_listen_address("--metrics", o.metrics, error), error))
            return nullptr;
    } else if (!o.metrics_textfile.empty()) {
        s->metrics_alone = std::make_unique<PlantMetrics>();
    }
    if (!o.metrics_textfile.empty())
        s->textfile = std::make_unique<MetricsTextfile>(o.metrics_textfile);
    if (!o.modbus.empty()) {
        s->modbus = std::make_unique<ModbusServer>(o.modbus_unit);
        if (!s->modbus->start(*parse_listen_address("--modbus", o.modbus, error), error))
            return nullptr;
    }
    if (o.influx) s->influx = std::make_unique<LineFeed>(STDOUT_FILENO, "Influx");
    return s;
}

void StopPlantServices::operator()(PlantServices* s) const {
    if (s->influx) s->influx->stop();
    if (s->modbus) s->modbus->stop();
    delete s;
}

void set_plant_services(PlantServices* s) {
    services = s;
}

void plant_log_cycle(const LogCycle& log, uint64_t adapter_reconnects) {
    if (!services) return;
    const PlantCycle cycle = plant_cycle(bus_id(), log);
    if (PlantMetrics* metrics = services->metrics()) {
        metrics->add_cycle(cycle, {adapter_reconnects, mqtt_readings_dropped()});
        if (services->textfile) services->textfile->write(cycle.bus, metrics->text());
    }
    if (services->modbus) services->modbus->update(cycle);
}

void plant_readings(const std::vector<NodeReading>& readings) {
    if (!services || !services->influx) return;
    const std::string bus = bus_id();
    for (const NodeReading& r : readings) {
        if (r.index < 0 || r.index >= bk_bustarn.anz_knoten) continue;
        std::string line = influx_line(bus, bk_bustarn.knoten[r.index], r);
        if (!line.empty()) services->influx->write(std::move(line));
    }
}

} // namespace selvane::cli
