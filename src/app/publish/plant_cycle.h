#pragma once

// A logging cycle as the plant's systems take it (metrics, the Modbus
// server): the readings the cycle returned, how it went and when, and the
// node table it measured, for what the readings do not carry (a node's
// type name, position and description, and the last reading of a node the
// cycle did not reach).

#include "engine/node_reading.h"
#include "engine/node_table.h"
#include "operator/data_logger.h"

#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace selvane {

struct PlantCycle {
    std::string bus;                              // the bus's name
    std::span<const NodeRecord> nodes;            // the node table, in table order
    const std::vector<NodeReading>& readings;     // what the cycle read or tried to read
    bool ok = false;                              // the measurement was done
    std::chrono::system_clock::time_point time{}; // when the cycle began
    std::chrono::nanoseconds duration{};          // how long it took
};

// A logging cycle of the bus as it measured the node table.
PlantCycle plant_cycle(const std::string& bus, const LogCycle& cycle);

// The newest reading of the node at table index: the cycle's when it
// reached the node, else the one the table keeps.
NodeReading latest_reading(const PlantCycle& cycle, int index);

// What names a node to other systems, as text: adr ("1234"), type (the
// decimal code, empty while unknown), type_name (empty unless catalogued),
// pos and descr (UTF-8; empty until read).
struct NodeFacts {
    std::string adr, type, type_name, pos, descr;
};
NodeFacts node_facts(const NodeRecord& n);

} // namespace selvane
