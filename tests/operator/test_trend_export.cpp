#include "operator/trend_export.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

using namespace selvane;

namespace {

constexpr int64_t S = 1000;
// The value format of the humidity node: temperature and humidity.
const char* const SHT = "%.04f,%.02f";

int64_t dec7(int hour, int minute, int second) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               test::local_time(2026, 12, 7, hour, minute, second).time_since_epoch())
        .count();
}

// The CSV holds the cycles of the stretch shown and the series asked for,
// every value as logged with the series' digits, empty where a cycle has
// none; the logger's stops are no lines.
TEST(TrendExportTest, CsvOfTheStretchShown) {
    const TrendPlotKey celsius{Quantity::Temperature, "\u00b0C"};
    const TrendPlotKey humidity{Quantity::Humidity, "%"};
    TrendHistory h;
    const double none = std::nan("");
    const double temps[] = {20.5, 21.25, none, 22};
    for (int i = 0; i < 4; ++i) {
        if (i == 3) h.add_gap();
        h.add_cycle(dec7(21, 4, 5 * i), {{0x0102, 0, "[0102] Keller oC", celsius, SHT, temps[i]},
                                         {0x0102, 1, "[0102] Keller rH", humidity, SHT, 40.0 + i}});
    }
    const TrendTimeRange shown{dec7(21, 4, 5), dec7(21, 4, 15)};

    EXPECT_EQ(
        trend_csv(h, {0, 1}, shown, ';'),
        (std::vector<std::string>{"Time (Selvane trend);[0102] Keller oC [\xB0"
                                  "C];[0102] Keller rH [%rH]",
                                  "07.12.2026 21:04:05;21,2500;41,00", "07.12.2026 21:04:10;;42,00",
                                  "07.12.2026 21:04:15;22,0000;43,00"}));
    EXPECT_EQ(trend_csv(h, {1}, {dec7(21, 4, 1), dec7(21, 4, 4)}, ','),
              (std::vector<std::string>{"Time (Selvane trend),[0102] Keller rH [%rH]"}));

    EXPECT_EQ(trend_csv_text(trend_csv(h, {0}, shown, ',')),
              "Time (Selvane trend),[0102] Keller oC [\xB0"
              "C]\r\n07.12.2026 21:04:05,21.2500\r\n"
              "07.12.2026 21:04:10,\r\n07.12.2026 21:04:15,22.0000\r\n");
}

class TrendFileTest : public test::VirtualTimeTest {};

// A trend file goes where nothing is, into an empty file or over one of its
// own kind; any other file keeps every byte.
TEST_F(TrendFileTest, ReplacesOnlyATrendFileOfItsKind) {
    const std::string picture = "\x89PNG\r\n\x1A\n...tEXtSoftware Selvane trend...";
    const std::string values = "Time (Selvane trend);[0101] [\xB0"
                               "C]\r\n";
    const struct {
        const char* what;
        TrendFile kind;
        std::optional<std::string> there; // nothing: no file
        bool written;
    } cases[] = {
        {"no file", TrendFile::Values, std::nullopt, true},
        {"an empty file", TrendFile::Picture, "", true},
        {"values saved before", TrendFile::Values, values, true},
        {"a picture saved before", TrendFile::Picture, picture, true},
        {"a picture where values go", TrendFile::Values, picture, false},
        {"the log itself", TrendFile::Values, "07.12.2026 21:04:00;[0101]:oC\r\n", false},
        {"a photo", TrendFile::Picture, "\x89PNG\r\n\x1A\n a photo", false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        const std::string file = (dir / c.what).string();
        if (c.there) std::ofstream(file, std::ios::binary) << *c.there;
        EXPECT_EQ(write_trend_file(file, c.kind, "new"), c.written);
        EXPECT_EQ(test::file_content(file), c.written ? "new" : *c.there);
        ASSERT_EQ(reports.reports().size(), c.written ? 0u : 1u);
        if (!c.written) {
            EXPECT_EQ(reports.reports()[0].text,
                      "File '" + file + "' is not a trend " +
                          (c.kind == TrendFile::Picture ? "picture" : "export") +
                          " of Selvane: it is left as it is");
        }
    }
}

TEST(TrendExportTest, PictureTitleNamesTheStretchAndTheFile) {
    EXPECT_EQ(trend_picture_title({dec7(21, 4, 0), dec7(22, 4, 0)}, "/var/log/selvane/data.csv"),
              "Logger Trend  07.12.2026 21:04:00 - 22:04:00  data.csv");
    EXPECT_EQ(trend_picture_title({dec7(21, 4, 0), dec7(21, 4, 0) + 24 * 3600 * S}, ""),
              "Logger Trend  07.12.2026 21:04:00 - 08.12.2026 21:04:00");
}

} // namespace
