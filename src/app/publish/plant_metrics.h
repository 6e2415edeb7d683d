#pragma once

// The logger's metrics in the Prometheus text format: every value of the
// last cycle as a gauge in its base unit (selvane_temperature_celsius{bus,
// adr,value}), what names each node (selvane_node_info), and the logger's
// health (up, last cycle, cycle counts, node errors, adapter reconnects,
// MQTT readings dropped). A value the last cycle did not measure (a sensor
// error, a node that did not answer, a cycle that failed before it) is
// absent, never 0. Every sample carries the bus's name, so the files of
// several loggers can sit side by side in one textfile folder.
//
// A cycle replaces the whole set at once: a scrape sees one cycle or the
// next, never a mix, and it costs the logger a swap under a lock.

#include "app/publish/plant_cycle.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace selvane {

// Totals of the run that other parts keep.
struct RunCounts {
    uint64_t adapter_reconnects = 0;
    uint64_t mqtt_dropped = 0;
};

class PlantMetrics final : public prometheus::Collectable {
  public:
    void add_cycle(const PlantCycle& cycle, const RunCounts& counts);
    // The metrics of the last cycle; none before the first.
    std::vector<prometheus::MetricFamily> Collect() const override;
    // The same in the text format 0.0.4.
    std::string text() const;

  private:
    uint64_t cycles_ = 0, failures_ = 0;
    std::map<int, uint64_t> node_errors_; // by address

    mutable std::mutex mutex_; // guards families_
    std::vector<prometheus::MetricFamily> families_;
};

} // namespace selvane
