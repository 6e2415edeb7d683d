#include "engine/conversion/convert_measurement.h"
#include "engine/node_table.h"
#include "engine/operator/csv_log.h"
#include "engine/sensor_types.h"
#include "support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

class CsvLogTest : public VirtualTimeTest {
  protected:
    CsvLogTest() {
        bk_bustarn_reset();
        // A humidity node reading 26000 / 30000 counts, a node never initialised.
        add(0x12AB, 0x0400, {0x90, 0x65, 0x30, 0x75});
        add(0xFFFF, 0xFFFF, {});
    }
    ~CsvLogTest() override {
        bk_bustarn_reset();
        fs::remove(file);
    }

    void add(int adr, int typ, std::vector<uint8_t> raw) {
        NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten++];
        n.adr = adr;
        n.typ = typ;
        n.typ_index = find_type_index(typ);
        std::copy(raw.begin(), raw.end(), n.raw);
    }

    std::string content() {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const date_time stamp{37, 4, 21, 7, 12, 2026, 2};
    fs::path file = fs::temp_directory_path() / "selvane-test-log.csv";
};

TEST(CsvSubstituteTest, SemicolonBringsDecimalCommas) {
    EXPECT_EQ(csv_substitute(",21.5000,45.30", ';'), ";21,5000;45,30");
    EXPECT_EQ(csv_substitute(",[12AB]:oC,rH", ';'), ";[12AB]:oC;rH");
    EXPECT_EQ(csv_substitute(",21.5000,45.30", ','), ",21.5000,45.30");
}

TEST_F(CsvLogTest, HeaderNamesEveryColumnAfterTheTimeStamp) {
    EXPECT_EQ(csv_header_line(stamp, ','), "07.12.2026 21:04:37,[12AB]:oC,rH,[FFFF](??\?)");
    EXPECT_EQ(csv_header_line(stamp, ';'), "07.12.2026 21:04:37;[12AB]:oC;rH;[FFFF](??\?)");
    // The header converts the last reading again.
    EXPECT_EQ(bk_bustarn.knoten[0].n_values, 2);
    EXPECT_NEAR(bk_bustarn.knoten[0].value[1], 51.22, 0.001);
}

TEST_F(CsvLogTest, DataLineHasTheConvertedValuesAndEmptyColumnsForTheRest) {
    convert_measurement(0, CONV_TERMINAL);
    EXPECT_EQ(csv_data_line(stamp, ';', {true, true}), "07.12.2026 21:04:37;22,8631;51,22");
    // The line marks the values as shown.
    EXPECT_EQ(bk_bustarn.knoten[0].n_values, 0);
    // Values from an earlier cycle are not written again under a new stamp.
    EXPECT_EQ(csv_data_line(stamp, ';', {false, false}), "07.12.2026 21:04:37;;");
    EXPECT_EQ(csv_data_line(stamp, ',', {}), "07.12.2026 21:04:37,,");
}

TEST_F(CsvLogTest, LinesAreAppendedWithCarriageReturnAndLineFeed) {
    EXPECT_TRUE(csv_append_line(file.string(), "a;b"));
    EXPECT_TRUE(csv_append_line(file.string(), "c"));
    EXPECT_EQ(content(), "a;b\r\nc\r\n");
}

TEST_F(CsvLogTest, FileThatCannotBeOpenedIsReported) {
    const std::string bad = (fs::temp_directory_path() / "no-such-dir" / "log.csv").string();
    EXPECT_FALSE(csv_append_line(bad, "a"));
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    EXPECT_EQ(reports.reports()[0].text, "Can't open '" + bad + "'");
}

} // namespace
