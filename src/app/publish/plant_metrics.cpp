#include "app/publish/plant_metrics.h"

#include "app/publish/base_units.h"
#include "operator/node_json.h"

#include <prometheus/text_serializer.h>

#include <utility>

namespace selvane {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;
using Labels = std::vector<ClientMetric::Label>;

ClientMetric sample(Labels labels, MetricType type, double value) {
    ClientMetric m;
    m.label = std::move(labels);
    if (type == MetricType::Counter)
        m.counter.value = value;
    else
        m.gauge.value = value;
    return m;
}

class Families {
  public:
    // Adds a sample to the family name, made on its first sample.
    void add(const std::string& name, MetricType type, const char* help, Labels labels,
             double value) {
        MetricFamily* family = nullptr;
        for (MetricFamily& f : families_)
            if (f.name == name) family = &f;
        if (!family) family = &families_.emplace_back(MetricFamily{name, help, type, {}});
        family->metric.push_back(sample(std::move(labels), type, value));
    }
    std::vector<MetricFamily> take() { return std::move(families_); }

  private:
    std::vector<MetricFamily> families_;
};

std::string value_help(Quantity q) {
    return std::string("Last ") + quantity_name(q) +
           " reading of each node value, in base units; absent when not measured";
}

bool failed(const NodeReading& r) {
    return r.stale || r.reading.has_error();
}

} // namespace

void PlantMetrics::add_cycle(const PlantCycle& cycle, const RunCounts& counts) {
    ++cycles_;
    if (!cycle.ok) ++failures_;
    for (const NodeReading& r : cycle.readings)
        if (failed(r)) ++node_errors_[r.adr];
    const Labels bus = {{"bus", cycle.bus}};
    Families f;
    for (const NodeReading& r : cycle.readings) {
        if (r.stale) continue;
        for (int i = 0; i < reading_value_count(r.reading); ++i) {
            const auto value = measured_value(r, i);
            if (!value) continue;
            const ValueUnit& unit = r.reading.forms->units[i];
            f.add(std::string("selvane_") + base_unit_name(unit.quantity), MetricType::Gauge,
                  value_help(unit.quantity).c_str(),
                  {{"bus", cycle.bus}, {"adr", adr_hex(r.adr)}, {"value", std::to_string(i)}},
                  in_base_unit(unit, *value));
        }
    }
    for (const NodeRecord& n : cycle.nodes) {
        const NodeFacts facts = node_facts(n);
        f.add("selvane_node_info", MetricType::Gauge,
              "What names each node of the bus: type code, type name, position, description",
              {{"bus", cycle.bus},
               {"adr", facts.adr},
               {"type", facts.type},
               {"type_name", facts.type_name},
               {"pos", facts.pos},
               {"descr", facts.descr}},
              1);
    }
    const double time_s = std::chrono::duration<double>(cycle.time.time_since_epoch()).count();
    f.add("selvane_up", MetricType::Gauge, "1 when the last cycle measured the bus, else 0", bus,
          cycle.ok ? 1 : 0);
    f.add("selvane_last_cycle_timestamp_seconds", MetricType::Gauge,
          "When the last logging cycle began, in seconds since 1970", bus, time_s);
    f.add("selvane_cycle_duration_seconds", MetricType::Gauge,
          "How long the last logging cycle took", bus,
          std::chrono::duration<double>(cycle.duration).count());
    f.add("selvane_cycles_total", MetricType::Counter, "Logging cycles run", bus,
          static_cast<double>(cycles_));
    f.add("selvane_cycle_failures_total", MetricType::Counter,
          "Logging cycles whose measurement failed", bus, static_cast<double>(failures_));
    for (const NodeRecord& n : cycle.nodes) {
        const auto it = node_errors_.find(n.adr);
        f.add("selvane_node_errors_total", MetricType::Counter,
              "Cycles in which the node did not answer or reported a sensor error",
              {{"bus", cycle.bus}, {"adr", adr_hex(n.adr)}},
              it == node_errors_.end() ? 0.0 : static_cast<double>(it->second));
    }
    f.add("selvane_adapter_reconnects_total", MetricType::Counter,
          "Times the adapter was opened again after it was lost", bus,
          static_cast<double>(counts.adapter_reconnects));
    f.add("selvane_mqtt_dropped_total", MetricType::Counter,
          "Readings dropped because the MQTT broker could not take them", bus,
          static_cast<double>(counts.mqtt_dropped));

    std::vector<MetricFamily> families = f.take();
    std::lock_guard lock(mutex_);
    families_.swap(families);
}

std::vector<MetricFamily> PlantMetrics::Collect() const {
    std::lock_guard lock(mutex_);
    return families_;
}

std::string PlantMetrics::text() const {
    return prometheus::TextSerializer().Serialize(Collect());
}

} // namespace selvane
