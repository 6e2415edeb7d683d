#include "engine/sensor_types.h"

#include "engine/conversion/type_conversions.h"

namespace selvane {

namespace {
using L = CoeffLayout;
using C = Calculator;
} // namespace

// "\260" (0xB0) is the degree sign in Windows-1252.
const SensorType sensor_types[] = {
    {-1, 0, 0, 64, "???", "Unknown Type"},
    {0x0100, 800, 0, 2, "CaloraEX (old) V1.0", "Temperature Sensor 0.01\260C Res., -40..+85\260C",
     &CONVERT_0100, L::Veltor, 0, C::Veltor},
    {0x0101, 800, 6, 4, "CaloraEX (old) V1.1", "Temperature Sensor 0.01\260C Res., -40..+85\260C",
     &CONVERT_0101, L::VeltorInt, 0, C::Veltor},
    {0x0200, 1000, 6, 17, "FLUMO V1.0", "Analog Liquid Level Sensor (absolute)", &CONVERT_0200,
     L::Level},
    {0x0300, 0, 0, 0, "Tallix_16", "Counter (16Bit)", &CONVERT_0300},
    {0x0400, 200, 8, 0, "HYDRIX_NODE SHT", "Temperature/Humidity-Sensor SHT", &CONVERT_0400},
    {0x0500, 0, 6, 0, "Tallix_32(Multi)", "Counter (32Bit, Multi)", &CONVERT_0500},
    {0x0600, 150, 6, 16, "Aerolo_Temp(Meas)", "Baro/Temperature", &CONVERT_0600},
    {0x0700, 200, 6, 16, "Dromik-Cell", "Pressure/Temperature", &CONVERT_0700, L::Cell, 0, C::Cell},
    {0x0800, 150, 6, 0, "Zephon V1.0", "Direction and Speed", &CONVERT_0800},
    // The high-precision node keeps its chip's calibration words in bytes 0-11.
    {0x0900, 500, 6, 21, "Calora/EX V3.0",
     "Digital Temperature Sensor 0.01\260C Res., -40..+85\260C", &CONVERT_0900, L::PT100, 12,
     C::PT100},
    {0x0A00, 800, 6, 9, "Omnix-Node", "PT100, Voltage, Current", &CONVERT_0A00, L::PT100, 0,
     C::PT100},
    {0x0B00, 800, 6, 9, "CaloraEX/HD V2.0", "PT100 Temperature-Node", &CONVERT_0B00, L::PT100, 0,
     C::PT100},
    {0x2710, 8000, 6, 1, "Gravik V1.0", "Gravik V1.0 (AD1247)", &CONVERT_2710},
    {0xFFFF, 0, 0, 0, "<NEW>", "Uninitialised new sensor"},
    {-1, 0, 0, 0, nullptr, nullptr},
};

int find_type_index(int code) {
    for (int i = 1; sensor_types[i].code != -1; ++i)
        if (sensor_types[i].code == code) return i;
    return 0;
}

const SensorType& sensor_type(int code) {
    return sensor_types[find_type_index(code)];
}

} // namespace selvane
