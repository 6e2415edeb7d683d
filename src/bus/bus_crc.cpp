#include "bus/bus_crc.h"

namespace selvane {

uint32_t bus_crc = BUS_CRC_START;

void bus_crc_add(uint32_t value) {
    bus_crc = crc16_fold(bus_crc, value);
}

} // namespace selvane
