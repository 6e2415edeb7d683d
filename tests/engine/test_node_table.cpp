#include "engine/node_table.h"
#include "engine/sensor_types.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

TEST(SensorTypesTest, LookupStartsAtRowOneAndNeverReturnsTheEndRow) {
    const std::pair<int, int> cases[] = {
        {0x0100, 1}, {0x0400, 5}, {0x0B00, 12}, {0x2710, 13}, {0xFFFF, 14}, {-1, 0}, {7, 0}, {0, 0},
    };
    for (auto [code, row] : cases) EXPECT_EQ(find_type_index(code), row) << code;
}

TEST(SensorTypesTest, RowsCarryTheirTimingReadKindAndCoefficients) {
    struct Row {
        int row, code, meas_ms, read_kind, coeff_count;
        const char* name;
    };
    const Row rows[] = {
        {0, -1, 0, 0, 64, "???"},
        {3, 0x0200, 1000, 6, 17, "FLUMO V1.0"},
        {5, 0x0400, 200, 8, 0, "HYDRIX_NODE SHT"},
        {10, 0x0900, 500, 6, 21, "Calora/EX V3.0"},
        {13, 0x2710, 8000, 6, 1, "Gravik V1.0"},
        {14, 0xFFFF, 0, 0, 0, "<NEW>"},
    };
    for (const Row& r : rows) {
        const SensorType& t = sensor_types[r.row];
        EXPECT_EQ(t.code, r.code);
        EXPECT_EQ(t.meas_ms, r.meas_ms);
        EXPECT_EQ(t.read_kind, r.read_kind);
        EXPECT_EQ(t.coeff_count, r.coeff_count);
        EXPECT_STREQ(t.name, r.name);
    }
    EXPECT_EQ(sensor_types[SENSOR_TYPE_ROWS].code, -1);
    // The degree sign is one Windows-1252 byte.
    EXPECT_STREQ(sensor_types[1].descr, "Temperature Sensor 0.01\xB0"
                                        "C Res., -40..+85\xB0"
                                        "C");
}

class ResortTest : public ::testing::Test {
  protected:
    ResortTest() { bk_bustarn_reset(); }
    ~ResortTest() override { bk_bustarn_reset(); }

    void add(int adr, int typ) {
        NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten++];
        n.adr = adr;
        n.typ = typ;
    }
};

TEST_F(ResortTest, OneNodeOnlyGetsItsRow) {
    add(0x0050, 0x0400);
    bk_bustarn.sel_index = 0;
    resort_nodes();
    EXPECT_EQ(bk_bustarn.knoten[0].typ_index, 5);
}

TEST_F(ResortTest, SelectionFollowsTheMovedNode) {
    add(0x0010, 0x0100);
    add(0x0020, 0x0100);
    add(0x0030, 0x0100);
    bk_bustarn.sel_index = 2;
    bk_bustarn.knoten[2].adr = 0x0005; // its new address
    bk_bustarn.knoten[2].typ = 0x0300;
    resort_nodes();
    EXPECT_EQ(bk_bustarn.sel_index, 0);
    EXPECT_EQ(bk_bustarn.knoten[0].adr, 0x0005);
    EXPECT_EQ(bk_bustarn.knoten[0].typ_index, 4);
    EXPECT_EQ(bk_bustarn.knoten[1].adr, 0x0010);
    EXPECT_EQ(bk_bustarn.knoten[2].adr, 0x0020);
}

} // namespace
