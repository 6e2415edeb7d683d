#include "support/engine_test.h"

#include "operator/data_logger.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

date_time at(unsigned hour, unsigned minute, unsigned second) {
    return {second, minute, hour, 7, 12, 2026, 2};
}

class DataLoggerTest : public EngineTest {
  protected:
    // Two temperature nodes and a humidity node, known with all their data
    // as after "Log data..." completed it.
    void start_bus(std::optional<int> second_silent_after = std::nullopt) {
        sim::SimBusConfig config;
        config.nodes = {node(0x0101, 0x0100), node(0x0102, 0x0400), node(0x0103, 0x0100)};
        config.nodes[0].raw = {{0xD0, 0x84}, {0xD1, 0x84}}; // 34000, 34001 counts
        config.nodes[1].raw = {{0x90, 0x65, 0x30, 0x75}};   // 26000 / 30000
        config.nodes[1].silent_after = second_silent_after;
        config.nodes[2].raw = {{0x10, 0x27}}; // 10000 counts
        start_engine(config);
        know_nodes(config);
        for (int i = 0; i < 3; ++i) {
            NodeRecord& n = bk_bustarn.knoten[i];
            n.coeff_rd_flag = sensor_types[n.typ_index].coeff_count;
            n.user_rd_flag = 1;
        }
    }

    std::vector<std::string> file_lines() {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            out.push_back(line);
        }
        return out;
    }

    std::string path() const { return file.string(); }

    DataLogger logger;
    TempDir dir;
    fs::path file = dir / "log.csv";
};

TEST(LoggerIntervalTest, AcceptsFiveSecondsToADay) {
    VirtualClock clock;
    RecordingReportSink reports;
    ScopedHandler<ReportSink> installed(set_report_sink, &reports);
    EXPECT_EQ(logger_interval("120"), 120);
    EXPECT_EQ(logger_interval(" 5 "), 5);
    EXPECT_EQ(logger_interval("86400"), 86400);
    const std::string range = "Value out of Range:\nIntervall: 5..86400 sec";
    const std::pair<const char*, std::string> refused[] = {
        {"4", range},
        {"86401", range},
        {"abc", "Not a number:\nIntervall: 'abc'"},
        {"", "Not a number:\nIntervall: ''"},
        {"5 sec", "Not a number:\nIntervall: '5 sec'"},
    };
    for (const auto& [text, message] : refused) {
        SCOPED_TRACE(text);
        reports.clear();
        EXPECT_EQ(logger_interval(text), std::nullopt);
        ASSERT_EQ(reports.reports().size(), 1u);
        EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
        EXPECT_EQ(reports.reports()[0].text, message);
    }
}

TEST(LoggerTickTest, MeasurementsFallOnMultiplesOfTheInterval) {
    DataLogger logger;
    logger.interval_s = 60;
    LoggerTick t = logger.tick(at(21, 4, 58));
    EXPECT_TRUE(t.new_second);
    EXPECT_FALSE(t.due);
    EXPECT_EQ(t.label, "07.12.2026 21:04:58 Next Measure in 2 sec...");
    // The timer looks twice a second: the second half of a second does nothing.
    EXPECT_FALSE(logger.tick(at(21, 4, 58)).new_second);
    t = logger.tick(at(21, 5, 0));
    EXPECT_TRUE(t.due);
    EXPECT_EQ(t.label, "07.12.2026 21:05:00 Next Measure in 60 sec...");
    // An interval that does not divide a day counts from 1998-01-01 00:00:00.
    logger.interval_s = 7;
    t = logger.tick(at(21, 5, 1)); // 913064701 seconds, 3 past a multiple
    EXPECT_EQ(t.label, "07.12.2026 21:05:01 Next Measure in 4 sec...");
}

TEST_F(DataLoggerTest, FirstCycleWritesTheHeaderThenEachCycleOneLine) {
    start_bus();
    EXPECT_EQ(logger.run_cycle(*this, path(), ';', at(21, 5, 0)).result, BK_RC_OK);
    const LogCycle second = logger.run_cycle(*this, path(), ';', at(21, 6, 0));
    EXPECT_EQ(second.result, BK_RC_OK);
    // The cycle hands its readings on, and the node list keeps showing them.
    ASSERT_EQ(second.readings.size(), 3u);
    EXPECT_NEAR(second.readings[0].reading.value[0], 9.6392, 1e-4);
    EXPECT_EQ(bk_bustarn.knoten[0].reading.n_values, 1);
    auto text = file_lines();
    ASSERT_EQ(text.size(), 3u);
    // The header carries the time it was written, after the measurement.
    EXPECT_EQ(text[0].substr(19), ";[0101]:oC;[0102]:oC;rH;[0103]:oC");
    EXPECT_EQ(text[1], "07.12.2026 21:05:00;9,6314;22,8631;51,22;-172,9497");
    EXPECT_EQ(text[2], "07.12.2026 21:06:00;9,6392;22,8631;51,22;-172,9497");
}

TEST_F(DataLoggerTest, TicksDuringACycleStartNoOther) {
    start_bus();
    logger.interval_s = 5;
    bool due_inside = true;
    logger.run_cycle(*this, path(), ',', at(21, 5, 0),
                     [&] { due_inside = logger.tick(at(21, 5, 5)).due; });
    EXPECT_FALSE(due_inside);
    EXPECT_FALSE(logger.cycle_running());
    EXPECT_TRUE(logger.tick(at(21, 5, 10)).due);
}

// A cycle whose measurement did not reach every node still writes its line,
// with empty columns where no value was read in this cycle.
TEST_F(DataLoggerTest, NodesNotMeasuredInThisCycleGetEmptyColumns) {
    // The second node answers the first cycle's read, then falls silent.
    start_bus(1);
    EXPECT_EQ(logger.run_cycle(*this, path(), ';', at(21, 5, 0)).result, BK_RC_OK);
    EXPECT_EQ(logger.run_cycle(*this, path(), ';', at(21, 6, 0)).result, BK_RC_ERROR);
    // Cancelled while the first node is read.
    bus_set_trace([](uint8_t, int) {
        if (bk_progress()->load() == 20) bk_cancel();
    });
    EXPECT_EQ(logger.run_cycle(*this, path(), ';', at(21, 7, 0)).result, BK_RC_CANCEL);
    bus_set_trace(nullptr);
    // User data missing and unreadable: nothing is measured at all.
    bk_bustarn.knoten[1].user_rd_flag = 0;
    EXPECT_EQ(logger.run_cycle(*this, path(), ';', at(21, 8, 0)).result, BK_RC_ERROR);
    auto text = file_lines();
    ASSERT_EQ(text.size(), 5u);
    EXPECT_EQ(text[1], "07.12.2026 21:05:00;9,6314;22,8631;51,22;-172,9497");
    EXPECT_EQ(text[2], "07.12.2026 21:06:00;9,6392;;;");
    EXPECT_EQ(text[3], "07.12.2026 21:07:00;9,6314;;;");
    EXPECT_EQ(text[4], "07.12.2026 21:08:00;;;;");
}

TEST_F(DataLoggerTest, UnwritableFileIsReportedAndTheCycleSaysSo) {
    start_bus();
    // A missing folder, a folder, and a device that is always full (its
    // failure shows only when the data is flushed).
    for (const fs::path& bad :
         {dir / "no-such-dir" / "log.csv", dir.path(), fs::path("/dev/full")}) {
        SCOPED_TRACE(bad);
        reports.clear();
        file = bad;
        const LogCycle cycle = logger.run_cycle(*this, path(), ';', at(21, 5, 0));
        EXPECT_EQ(cycle.result, BK_RC_OK);
        EXPECT_FALSE(cycle.written);
        ASSERT_FALSE(reports.reports().empty());
        EXPECT_EQ(reports.reports().back().text, "Can't open '" + path() + "'");
    }
}

// The logger only appends, and only to its own files: an empty file gets
// the header; any other content (even a header cut short, or a one-line file
// without a line end) is refused, named in the report, and kept byte for
// byte, by the cycle and by "Write Header..." alike.
TEST_F(DataLoggerTest, OnlyItsOwnFilesAreWritten) {
    start_bus();
    std::ofstream(file, std::ios::binary).close();
    EXPECT_TRUE(logger.run_cycle(*this, path(), ';', at(21, 5, 0)).written);
    auto text = file_lines();
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].substr(19), ";[0101]:oC;[0102]:oC;rH;[0103]:oC");
    // A log of its own is appended to, header and all.
    EXPECT_TRUE(write_csv_header(path(), ';', clock));
    EXPECT_TRUE(logger.run_cycle(*this, path(), ';', at(21, 6, 0)).written);
    EXPECT_EQ(file_lines().size(), 4u);

    for (const std::string old :
         {"precious;data;without;newline", "07.12.2026 21:04:00;[01", "old header\r\nx;y\r\n"}) {
        SCOPED_TRACE(old);
        std::ofstream(file, std::ios::binary) << old;
        reports.clear();
        EXPECT_FALSE(logger.run_cycle(*this, path(), ';', at(21, 7, 0)).written);
        EXPECT_FALSE(write_csv_header(path(), ';', clock));
        EXPECT_EQ(file_content(file), old);
        const std::string refusal =
            "File '" + path() + "' does not start with a Selvane log header: it is left as it is";
        EXPECT_EQ(csv_log_file(path()), CsvFile::Refused);
        ASSERT_EQ(reports.reports().size(), 3u);
        for (const auto& r : reports.reports()) EXPECT_EQ(r.text, refusal);
    }
}

} // namespace
