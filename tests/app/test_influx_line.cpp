#include "app/publish/influx_line.h"
#include "plant_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace selvane::test {
namespace {

const float ERR = NAN;

// Base units, keys of repeated quantities, missing values left out, the
// escaping of the type's name, the reading's time in nanoseconds.
TEST(InfluxLine, OneLinePerReadingInBaseUnits) {
    const NodeRecord sht = node(0x0788, 0x0400), wind = node(0x0A22, 0x0800),
                     omnix = node(0x2105, 0x0A00), baro = node(0x0A21, 0x0600),
                     cell = node(0x0B04, 0x0700);
    struct Case {
        NodeReading r;
        const NodeRecord& n;
        std::string line;
    } cases[] = {
        {reading(0, sht, TEMP_HUMID, {22.8631f, 51.22f}), sht,
         "selvane,bus=line1,adr=0788,type=1024,type_name=HYDRIX_NODE\\ SHT "
         "temperature_celsius=22.8631,relative_humidity_ratio=0.5122 1767272700000000000\n"},
        {reading(0, sht, TEMP_HUMID, {22.8631f, ERR}), sht,
         "selvane,bus=line1,adr=0788,type=1024,type_name=HYDRIX_NODE\\ SHT "
         "temperature_celsius=22.8631 1767272700000000000\n"},
        {reading(0, sht, TEMP_HUMID, {ERR, ERR}), sht, ""},
        {reading(0, sht, TEMP_HUMID, {22.8631f, 51.22f}, 1767272700000, true), sht, ""},
        {reading(0, wind, WIND, {259, 31, 11, 52}, 1767272701234), wind,
         "selvane,bus=line1,adr=0A22,type=2048,type_name=Zephon\\ V1.0 "
         "wind_direction_degrees=259,wind_speed_meters_per_second=31,"
         "wind_speed_meters_per_second_2=11,wind_speed_meters_per_second_3=52 "
         "1767272701234000000\n"},
        {reading(0, omnix, VOLTS, {1250.5f, 31}), omnix,
         "selvane,bus=line1,adr=2105,type=2560,type_name=Omnix-Node "
         "voltage_volts=1.2505,temperature_celsius=31 1767272700000000000\n"},
        {reading(0, baro, BARO, {1013.25f, 20.04f}), baro,
         "selvane,bus=line1,adr=0A21,type=1536,type_name=Aerolo_Temp(Meas) "
         "pressure_pascals=101325,temperature_celsius=20.04 1767272700000000000\n"},
        {reading(0, cell, CELL, {2.47986f, 18.2f}), cell,
         "selvane,bus=line1,adr=0B04,type=1792,type_name=Dromik-Cell "
         "pressure_pascals=247986,temperature_celsius=18.2 1767272700000000000\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(influx_line("line1", c.n, c.r), c.line);
}

TEST(InfluxLine, EscapesWhatKeysAndTagsMayNotHold) {
    EXPECT_EQ(influx_escape("a b,c=d"), "a\\ b\\,c\\=d");
    EXPECT_EQ(influx_escape("Tallix_32(Multi)"), "Tallix_32(Multi)");
}

} // namespace
} // namespace selvane::test
