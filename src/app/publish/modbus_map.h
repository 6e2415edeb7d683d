#pragma once

// The input registers the Modbus server shows a PLC. Node k of the node
// table (0-based) has the block of 100 registers at 100 * k:
//
//   +0        the node's address
//   +1        its type code (FFFF while unknown)
//   +2        status: 0 good, 1 sensor error, 2 no answer, 3 not measured yet
//   +3        the number of values
//   +4, +5    seconds since the reading, unsigned 32-bit, high word first
//             (FFFFFFFF before the first)
//   +10 + 2i  value i as an IEEE-754 float32, high word first; NaN when it
//             is missing (a sensor error, no answer, no reading yet)
//
// Registers in between read 0. Register 4800 holds the number of nodes; a
// block beyond it reads 0, with NaN in its value registers.

#include "engine/node_reading.h"

#include <cstdint>
#include <vector>

namespace selvane {

constexpr int MODBUS_BLOCK = 100;
constexpr int MODBUS_VALUE_OFFSET = 10;
constexpr int MODBUS_NODE_COUNT_REGISTER = BK_MAX_NODES * MODBUS_BLOCK; // 4800
constexpr int MODBUS_REGISTER_COUNT = MODBUS_NODE_COUNT_REGISTER + 1;
constexpr uint32_t MODBUS_NEVER = 0xFFFFFFFF;

enum class ModbusStatus : uint16_t { Good = 0, SensorError = 1, NoAnswer = 2, NotMeasured = 3 };

// What a node's block shows, taken from its newest reading.
struct ModbusNode {
    uint16_t adr = 0;
    uint16_t typ = 0xFFFF;
    ModbusStatus status = ModbusStatus::NotMeasured;
    uint16_t n_values = 0;
    int64_t time_ms = 0; // wall time of the reading; 0: never
    float value[BK_MAX_VALUES] = {};
};

ModbusNode modbus_node(const NodeReading& r);

// All input registers, the ages counted to now_ms (wall time).
std::vector<uint16_t> modbus_registers(const std::vector<ModbusNode>& nodes, int64_t now_ms);

} // namespace selvane
