#include "app/publish/modbus_map.h"

#include "operator/node_json.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace selvane {

namespace {

// High word first, each word as Modbus sends it (its high byte first).
void put_u32(uint16_t* r, uint32_t v) {
    r[0] = static_cast<uint16_t>(v >> 16);
    r[1] = static_cast<uint16_t>(v & 0xFFFF);
}

void put_float(uint16_t* r, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(r, bits);
}

ModbusStatus status_of(const NodeReading& r) {
    if (!r.reading.forms || r.time_ms == 0) return ModbusStatus::NotMeasured;
    if (r.stale) return ModbusStatus::NoAnswer;
    if (r.reading.has_error()) return ModbusStatus::SensorError;
    return ModbusStatus::Good;
}

uint32_t age_s(int64_t time_ms, int64_t now_ms) {
    if (time_ms == 0) return MODBUS_NEVER;
    const int64_t age = std::max<int64_t>(0, now_ms - time_ms) / 1000;
    return static_cast<uint32_t>(std::min<int64_t>(age, MODBUS_NEVER - 1));
}

} // namespace

ModbusNode modbus_node(const NodeReading& r) {
    ModbusNode n;
    n.adr = static_cast<uint16_t>(r.adr);
    n.typ = static_cast<uint16_t>(r.typ < 0 ? 0xFFFF : r.typ);
    n.status = status_of(r);
    n.n_values = static_cast<uint16_t>(reading_value_count(r.reading));
    n.time_ms = r.time_ms;
    for (int i = 0; i < BK_MAX_VALUES; ++i)
        n.value[i] = static_cast<float>(
            measured_value(r, i).value_or(std::numeric_limits<double>::quiet_NaN()));
    return n;
}

std::vector<uint16_t> modbus_registers(const std::vector<ModbusNode>& nodes, int64_t now_ms) {
    std::vector<uint16_t> regs(MODBUS_REGISTER_COUNT, 0);
    const size_t count = std::min<size_t>(nodes.size(), BK_MAX_NODES);
    for (size_t k = 0; k < BK_MAX_NODES; ++k) {
        uint16_t* block = &regs[k * MODBUS_BLOCK];
        for (int i = 0; i < BK_MAX_VALUES; ++i)
            put_float(block + MODBUS_VALUE_OFFSET + 2 * i,
                      k < count ? nodes[k].value[i] : std::numeric_limits<float>::quiet_NaN());
        if (k >= count) continue;
        const ModbusNode& n = nodes[k];
        block[0] = n.adr;
        block[1] = n.typ;
        block[2] = static_cast<uint16_t>(n.status);
        block[3] = n.n_values;
        put_u32(block + 4, age_s(n.time_ms, now_ms));
    }
    regs[MODBUS_NODE_COUNT_REGISTER] = static_cast<uint16_t>(count);
    return regs;
}

} // namespace selvane
