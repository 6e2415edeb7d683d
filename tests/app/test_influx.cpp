#include "plant_test.h"

namespace selvane::test {
namespace {

class InfluxTest : public PlantTest {};

// The lines of "measure all" go through InfluxDB's /write endpoint as they
// are, and a query reads the values back as measure printed them.
TEST_F(InfluxTest, LinesWrittenToInfluxDbReadBack) {
    const auto values = measured_values();
    const auto r = run({"--format", "influx", "-e", "scan", "-e", "measure all"});
    ASSERT_EQ(r.status, cli::EXIT_OK) << r.err;
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out; // nothing but the lines

    InfluxServer influx(dir);
    ASSERT_TRUE(influx.start()) << text_of("influxdb/influxd.log");
    ASSERT_EQ(http_request(influx.port(), "POST", "/query", "q=CREATE%20DATABASE%20plant").status,
              200);
    const HttpReply written =
        http_request(influx.port(), "POST", "/write?db=plant", r.out, "text/plain");
    ASSERT_EQ(written.status, 204) << written.body << r.out;
    const HttpReply read =
        http_request(influx.port(), "GET",
                     "/query?db=plant&q=" +
                         url_encode("SELECT adr, type, type_name, temperature_celsius, "
                                    "relative_humidity_ratio FROM selvane WHERE bus = 'sim'"));
    ASSERT_EQ(read.status, 200) << read.body;
    const auto series = nlohmann::json::parse(read.body)["results"][0]["series"][0];
    EXPECT_EQ(series["name"], "selvane");
    std::map<std::string, nlohmann::json> rows;
    for (const auto& row : series["values"]) rows[row[1]] = row;
    ASSERT_EQ(rows.size(), 2u) << read.body;
    EXPECT_EQ(rows["1234"][2], "256");
    EXPECT_EQ(rows["1234"][3], "CaloraEX (old) V1.0");
    EXPECT_EQ(rows["1234"][4], values.at("1234")[0]);
    EXPECT_TRUE(rows["1234"][5].is_null());
    EXPECT_EQ(rows["0788"][3], "HYDRIX_NODE SHT");
    EXPECT_EQ(rows["0788"][4], values.at("0788")[0]);
    EXPECT_TRUE(rows["0788"][5].is_null()); // the humidity the sensor could not measure
}

} // namespace
} // namespace selvane::test
