#include "engine/conversion/convert_measurement.h"
#include "engine/node_reading.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/csv_log.h"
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
        // A humidity node reading 26000 / 30000 counts, a node never
        // initialised, a temperature node reading 34000 counts.
        add(0x12AB, 0x0400, {0x90, 0x65, 0x30, 0x75});
        add(0xFFFF, 0xFFFF, {});
        add(0x0131, 0x0100, {0xD0, 0x84});
    }
    ~CsvLogTest() override { bk_bustarn_reset(); }

    void add(int adr, int typ, std::vector<uint8_t> raw) {
        NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten++];
        n.adr = adr;
        n.typ = typ;
        n.typ_index = find_type_index(typ);
        std::copy(raw.begin(), raw.end(), n.raw);
    }

    // The node's reading as the measurement takes it.
    NodeReading measured(int i) {
        NodeRecord& n = bk_bustarn.knoten[i];
        n.reading = convert_measurement({n.typ, n.adr, i, n.raw, n.coeff, n.coeff_rd_flag});
        return node_reading(n, i);
    }

    std::string content() { return file_content(file); }

    const date_time stamp{37, 4, 21, 7, 12, 2026, 2};
    TempDir dir;
    fs::path file = dir / "log.csv";
};

TEST(CsvSubstituteTest, SemicolonBringsDecimalCommas) {
    EXPECT_EQ(csv_substitute(",21.5000,45.30", ';'), ";21,5000;45,30");
    EXPECT_EQ(csv_substitute(",[12AB]:oC,rH", ';'), ";[12AB]:oC;rH");
    EXPECT_EQ(csv_substitute(",21.5000,45.30", ','), ",21.5000,45.30");
}

TEST_F(CsvLogTest, HeaderNamesEveryColumnAfterTheTimeStamp) {
    EXPECT_EQ(csv_header_line(stamp, ','),
              "07.12.2026 21:04:37,[12AB]:oC,rH,[FFFF](??\?),[0131]:oC");
    EXPECT_EQ(csv_header_line(stamp, ';'),
              "07.12.2026 21:04:37;[12AB]:oC;rH;[FFFF](??\?);[0131]:oC");
    // The header names the columns without converting anything.
    EXPECT_EQ(bk_bustarn.knoten[0].reading.n_values, 0);
}

// Every data column stands under its header column: a node of a type without
// values keeps the one column its address heads, and a node the cycle has no
// answer from gets empty columns instead of an earlier cycle's values. A
// value the sensor could not measure keeps the number the log has always had.
TEST_F(CsvLogTest, DataLineHasTheCyclesValuesAndEmptyColumnsForTheRest) {
    const std::vector<NodeReading> all = {measured(0), measured(2)};
    EXPECT_EQ(csv_data_line(stamp, ';', all), "07.12.2026 21:04:37;22,8631;51,22;;9,6314");
    // Writing the line leaves the readings as they are.
    EXPECT_EQ(csv_data_line(stamp, ',', all), "07.12.2026 21:04:37,22.8631,51.22,,9.6314");
    EXPECT_EQ(bk_bustarn.knoten[0].reading.n_values, 2);

    NodeReading silent = measured(0);
    silent.stale = true;
    EXPECT_EQ(csv_data_line(stamp, ';', {silent, measured(2)}), "07.12.2026 21:04:37;;;;9,6314");
    EXPECT_EQ(csv_data_line(stamp, ',', {}), "07.12.2026 21:04:37,,,,");

    bk_bustarn.knoten[0].raw[2] = 0xFF;
    bk_bustarn.knoten[0].raw[3] = 0xFF;
    EXPECT_EQ(csv_data_line(stamp, ';', {measured(0)}), "07.12.2026 21:04:37;22,8631;0,00;;");
}

TEST_F(CsvLogTest, LinesAreAppendedWithCarriageReturnAndLineFeed) {
    EXPECT_TRUE(csv_append_line(file.string(), "a;b"));
    EXPECT_TRUE(csv_append_line(file.string(), "c"));
    EXPECT_EQ(content(), "a;b\r\nc\r\n");
}

// A full disk: the line that did not reach the file whole is cut back off,
// so the next line starts where the last whole one ended. A half line left
// by someone else gets the next line on a line of its own.
TEST_F(CsvLogTest, LineThatDoesNotFitIsCutBackOff) {
    ASSERT_TRUE(csv_append_line(file.string(), "07.12.2026 08:55:00;13,11"));
    const std::string whole = content();
    bool written = true;
    {
        FileSizeLimit full(whole.size() + 4);
        written = csv_append_line(file.string(), "07.12.2026 08:55:30;13,12");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(content(), whole);
    EXPECT_EQ(reports.reports().back().text, "Can't open '" + file.string() + "'");
    std::ofstream(file, std::ios::binary | std::ios::app) << "13.1";
    ASSERT_TRUE(csv_append_line(file.string(), "07.12.2026 08:56:00;13,13"));
    EXPECT_EQ(content(), whole + "13.1\r\n07.12.2026 08:56:00;13,13\r\n");
}

// The logger's own files begin with a header line of either separator; a
// data line, a cut header or anything else is not one.
TEST(CsvLogStartTest, OnlyAHeaderLineStartsALog) {
    for (const char* head : {"07.12.2026 21:04:37;[12AB]:oC;rH;[FFFF](??\?)\r\n",
                             "07.12.2026 21:04:37,[12AB]:oC,rH\r\n", "07.12.2026 21:04:37\r\n"})
        EXPECT_TRUE(csv_is_log_start(head)) << head;
    for (const char* head : {"precious;data;without;newline", "07.12.2026 21:04:37;21,5000\r\n",
                             "07.12.2026 21:04:00;[01", "07.12.2026 21:04:37", "old header\r\n",
                             "\xEF\xBB\xBF"
                             "07.12.2026 21:04:37\r\n",
                             "07-12-2026 21:04:37\r\n"})
        EXPECT_FALSE(csv_is_log_start(head)) << head;
}

TEST_F(CsvLogTest, FileThatCannotBeOpenedIsReported) {
    const std::string bad = (dir / "no-such-dir" / "log.csv").string();
    EXPECT_FALSE(csv_append_line(bad, "a"));
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    EXPECT_EQ(reports.reports()[0].text, "Can't open '" + bad + "'");
}

} // namespace
