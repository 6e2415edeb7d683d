// Conversion of raw node readings into values, unit texts and terminal lines.
// The expected numbers were worked out by hand from the types' formulas.

#include "engine/conversion/convert_measurement.h"
#include "engine/conversion/raw_decode.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace {

constexpr int IDX = 5;
// What a value of a conversion without values holds.
constexpr float UNTOUCHED = 0.0f;

// A node's bytes as a measurement leaves them: the conversion goes by the
// type code alone.
struct NodeBytes {
    uint8_t coeff[BK_MAX_COEFF] = {};
    uint8_t raw[BK_RAW_LEN] = {};
    int coeff_count = 0;

    NodeBytes(const char* c, const char* r) {
        std::vector<uint8_t> cb = hex_bytes(c), rb = hex_bytes(r);
        std::copy(cb.begin(), cb.end(), coeff);
        std::copy(rb.begin(), rb.end(), raw);
        coeff_count = static_cast<int>(cb.size());
    }
};

Reading convert(int typ, const char* coeff, const char* raw, int adr = 0x0457,
                int coeff_rd_flag = -1) {
    const NodeBytes b(coeff, raw);
    return convert_measurement(
        {typ, adr, IDX, b.raw, b.coeff, coeff_rd_flag < 0 ? b.coeff_count : coeff_rd_flag});
}

// The reading's terminal lines; each must be complete.
std::vector<std::string> lines(const Reading& r) {
    std::vector<std::string> out;
    std::string_view text = r.lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        EXPECT_NE(end, std::string_view::npos) << "text without a line end";
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

void expect_values(const Reading& r, const std::vector<float>& expected) {
    for (size_t k = 0; k < expected.size(); ++k) {
        float e = expected[k], v = r.value[k];
        if (std::isinf(e))
            EXPECT_EQ(v, e) << "value " << k;
        else
            EXPECT_NEAR(v, e, 1e-4 + 1e-6 * std::fabs(e)) << "value " << k;
    }
}

struct TypeCase {
    const char* name;
    int typ;
    int adr;
    const char* coeff;
    const char* raw;
    int n_values;
    std::vector<float> values;
    const char* unit;
    const char* fmt;
    std::vector<std::string> lines;
    // Values the sensor could not measure; the rest have no error.
    std::vector<ValueError> errors = {};
};

void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

const float INF = INFINITY;

const char* const LEVEL_CAL =
    "01 00 00 00 00 3F A0 00 00 42 20 00 00 3C 23 D7 0A"; // PX1 1.25, TX0 40, TX1 0.01
const char* const BARO = "B5 24 AB CD 71 83 6C C2 7B 41 6E 05 FF FF C0 EF";
const char* const BARO_BAD_MARKER = "B5 24 AB CD 71 83 6C C2 7B 41 6E 05 FF FF C0 EE";
const char* const CELL_0_10 = "00 00 00 00 41 20 00 00 00 01 FF FF FF FF B3 A5";
const char* const CELL_18 = "00 00 00 00 41 20 00 00 00 12 3F 00 00 00 00 00"; // offset 0.5
const char* const DIGITAL = "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6";             // k4..k0, marker

const TypeCase type_cases[] = {
    {"OldTemperature",
     0x0100,
     1,
     "00 00",
     "D0 84",
     1,
     {9.631355f},
     "oC",
     "%.04f",
     {"No.5: Raw:34000 -> 9.6314 oC"}},
    {"OldTemperatureWithInternal",
     0x0101,
     1,
     "00 00 00 00",
     "D0 84 40 9C 00 00 00 00",
     2,
     {9.631355f, 4.436762f},
     "oC,oC_HK",
     ",%.04f,%.04f",
     {"No.5: Raw:34000 -> 9.6314 (T_int RAW: 40000 -> 4.4368 \260C)  oC,oC_HK"}},
    {"OldTemperatureInternalFailed",
     0x0101,
     1,
     "00 00 00 00",
     "D0 84 FF FF 00 00 00 00",
     2,
     {9.631355f, -99.0f},
     "oC,oC_HK",
     ",%.04f,%.04f",
     {"No.5: Raw:34000 -> 9.6314 (T_int RAW: -1 -> -99.0000 \260C)  oC,oC_HK"},
     {ValueError::None, ValueError::Sensor}},

    {"LevelCalibrated",
     0x0200,
     0x0457,
     LEVEL_CAL,
     "78 14 C0 6F 07 00 09 3D",
     2,
     {12.4f, 0.1523f},
     "oC, Bar",
     "%.04f, %f",
     {"[0457] No.5: Raw_T:5240 Raw_P/_I:487360,4000000 -> 12.4000, 0.152300 oC, Bar"}},
    {"LevelReferenceZero",
     0x0200,
     0x0457,
     LEVEL_CAL,
     "78 14 E8 03 00 00 00 00",
     2,
     {12.4f, INF},
     "oC, Bar",
     "%.04f, %f",
     {"[0457] No.5: Raw_T:5240 Raw_P/_I:1000,0 -> 12.4000, inf oC, Bar"}},
    {"LevelIllegalParId",
     0x0200,
     0x0457,
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
     "78 14 18 FC FF 00 09 3D",
     3,
     {5240, -1000, 4000000},
     "(T, P_p, P_i)",
     "%.0f, %.0f, %.0f",
     {"[0457] No.5 - Illegal Coefficients, using default!",
      "[0457] No.5: Raw_T:5240 Raw_P/_I:-1000,4000000"}},
    {"LevelNotCalibrated",
     0x0200,
     0x0457,
     "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
     "78 14 C0 6F 07 00 09 3D",
     3,
     {5240, 487360, 4000000},
     "(T, P_p, P_i)",
     "%.0f, %.0f, %.0f",
     {"[0457] No.5: Raw_T:5240 Raw_P/_I:487360,4000000"}},

    {"Counter16", 0x0300, 1, "", "FF FF", 1, {65535}, "Cnt", "%.0f", {"No.5: -> 65535 Cnt"}},

    {"Humidity",
     0x0400,
     1,
     "",
     "90 65 30 75",
     2,
     {22.86315f, 51.2205f},
     "oC,rH",
     "%.04f,%.02f",
     {"No.5: Raw:26000,30000 -> 22.8631,51.22 oC,rH"}},
    {"HumidityTemperatureError",
     0x0400,
     1,
     "",
     "FC FF 30 75",
     2,
     {0.0f, 51.2205f},
     "oC,rH",
     "%.04f,%.02f",
     {"No.5: Raw:65532,30000 -> 0.0000,51.22 oC,rH", "Error FFFC/7530!"},
     {ValueError::Sensor}},
    {"HumidityHumidityError",
     0x0400,
     1,
     "",
     "90 65 FF FF",
     2,
     {22.86315f, 0.0f},
     "oC,rH",
     "%.04f,%.02f",
     {"No.5: Raw:26000,65535 -> 22.8631,0.00 oC,rH", "Error 6590/FFFF!"},
     {ValueError::None, ValueError::Sensor}},

    {"MultiCounter",
     0x0500,
     1,
     "",
     "FE FF FF FF 34 A2 03 01",
     4,
     {-2, 41524, 3, 1},
     "Cnt32,Delta,K-Cnt,Pin",
     "%.0f,%.0f, %.0f, %.0f",
     {"No.5: Raw:-2,41524,3,1 Cnt32,Delta,K-Cnt,Pin"}},

    {"Baro",
     0x0600,
     1,
     BARO,
     "A4 A7 62 00 44 41 7B 00",
     2,
     {1100.0296f, 20.002283f},
     "mBar, oC",
     "%.3f, %.2f",
     {"No.5: Raw:6465444,8077636"}},
    {"BaroInvalidMarker",
     0x0600,
     1,
     BARO_BAD_MARKER,
     "FF FF FF FF 44 41 7B 00",
     2,
     {-1, 8077636},
     "mBar, oC",
     "%.3f, %.2f",
     {"*** WARNING: Invalid Koeffs ****", "No.5: Raw:-1,8077636"}},

    {"Cell16",
     0x0700,
     1,
     CELL_0_10,
     "00 80 34 12 20 4E 01 00",
     2,
     {5.0f, 11.3f},
     "Bar, oC",
     "%.5f, %.2f",
     {"No.5: Raw:32768,20000 (Typ:1, Pmin/Pmax:0.00/10.00 bar)"}},
    {"Cell16ReadError",
     0x0700,
     1,
     CELL_0_10,
     "FF FF FF FF 20 4E 00 00",
     2,
     {-999.0f, 11.3f},
     "Bar, oC",
     "%.5f, %.2f",
     {"No.5: Raw:-1,20000 (Typ:1, Pmin/Pmax:0.00/10.00 bar)"},
     {ValueError::Sensor}},
    {"Cell24WithOffset",
     0x0700,
     1,
     CELL_18,
     "00 00 01 7F 00 90 01 00",
     2,
     {4.5f, 25.0f},
     "Bar, oC",
     "%.5f, %.2f",
     {"No.5: Raw:65536,102400 (Typ:18, Pmin/Pmax:0.00/10.00 bar)"}},
    {"Cell24ReadErrorAndNegative",
     0x0700,
     1,
     CELL_18,
     "FF FF FF FF 00 F0 FF 00",
     2,
     {-999.5f, -1.0f},
     "Bar, oC",
     "%.5f, %.2f",
     {"No.5: Raw:-1,-4096 (Typ:18, Pmin/Pmax:0.00/10.00 bar)"},
     {ValueError::Sensor}},
    {"Cell24OffsetNotSet",
     0x0700,
     1,
     "00 00 00 00 41 20 00 00 00 12 FF FF FF FF B3 A5",
     "33 33 00 00 00 10 00 00",
     2,
     {0.0f, 1.0f},
     "Bar, oC",
     "%.5f, %.2f",
     {"No.5: Raw:13107,4096 (Typ:18, Pmin/Pmax:0.00/10.00 bar)"}},
    {"CellInvalidMarker",
     0x0700,
     1,
     "3F 80 00 00 41 20 00 00 00 01 FF FF FF FF 00 00",
     "FF FF FF FF 20 4E 00 00",
     2,
     {-1, 20000},
     "Bar, oC",
     "%.5f, %.2f",
     {"*** WARNING: Invalid Koeffs ****", "No.5: Raw:-1,20000 (Typ:0, Pmin/Pmax:0.00/0.00 bar)"},
     {ValueError::Sensor}},

    {"Wind",
     0x0800,
     1,
     "",
     "09 01 22 00 0C 00 3A 00",
     4,
     {265, 34, 12, 58},
     "Dir,AvSpeed,MinSpeed,MaySpeed",
     "%.0f, %.0f, %.0f, %.0f",
     {"No.5: Raw:265,34,12,58 Dir,AvSpeed,MinSpeed,MaySpeed"}},

    // Offset X0 0.05, multiplier X1 1.0.
    {"Digital",
     0x0900,
     1,
     "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6 00 3D 4C CC CD 3F 80 00 00",
     "C5 2E 93 00",
     1,
     {19.800005f},
     "oC",
     "%.04f",
     {"No.5: Raw:0x932ec5 -> 19.80000496 oC"}},
    {"DigitalSixteenBitEightDecimals",
     0x0900,
     1,
     "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6 01 FF FF FF FF FF FF FF FF",
     "00 90 FF FF",
     1,
     {12.626733f},
     "oC",
     "%.08f",
     {"No.5: Raw:0xffff9000 -> 12.62673283 oC"}},
    {"DigitalMarkerWrong",
     0x0900,
     1,
     "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A5 00 FF FF FF FF FF FF FF FF",
     "C5 2E 93 00",
     1,
     {-99.0f},
     "oC",
     "%.04f",
     {"No.5: Raw:0x932ec5 -> -99.00000000 oC"},
     {ValueError::NotCalibrated}},
    // X0 0.5 and X1 2 apply to the error value too.
    {"DigitalInvalidReading",
     0x0900,
     1,
     "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6 00 3F 00 00 00 40 00 00 00",
     "C5 2E 93 01",
     1,
     {-195.0f},
     "oC",
     "%.04f",
     {"No.5: Raw:0x1932ec5 -> -195.00000000 oC"},
     {ValueError::Sensor}},

    {"OmnixPt100",
     0x0A00,
     1,
     "01 00 00 00 00 3F 80 00 00",
     "DE BE 3E 00 00 80 0F 00",
     2,
     {58.200016f, 31.0f},
     "oC, oC_HK",
     "%.08f, %.08f",
     {"No.5: Raw:4112094,1015808 Cnt, Cnt"}},
    {"OmnixVoltage",
     0x0A00,
     1,
     "02 00 00 00 00 3F 80 00 00",
     "D2 04 00 00 00 00 FF FF",
     2,
     {1234.0f, -2.0f},
     "mV(A0/GND), oC_HK",
     "%.04f, %.04f",
     {"No.5: Raw:1234,4294901760 Cnt, Cnt"}},
    // X0 4, X1 0.5.
    {"OmnixCurrent",
     0x0A00,
     1,
     "04 40 80 00 00 3F 00 00 00",
     "9C FF FF FF 00 80 0F 00",
     2,
     {-52.0f, 31.0f},
     "mA(A2/GND), oC_HK",
     "%.04f, %.04f",
     {"No.5: Raw:-100,1015808 Cnt, Cnt"}},
    {"OmnixNotInitialised",
     0x0A00,
     1,
     "00 00 00 00 00 3F 80 00 00",
     "DE BE 3E 00 00 80 0F 00",
     2,
     {4112094.0f, 31.0f},
     "nn (not init), oC_HK",
     "%.04f, %.04f",
     {"No.5: Raw:4112094,1015808 Cnt, Cnt"}},

    // X0 0.12, X1 1.0.
    {"Pt100FourDecimals",
     0x0B00,
     1,
     "08 3D F5 C2 8F 3F 80 00 00",
     "9B 97 2F 00 00 00 0B 00",
     2,
     {-18.099962f, 22.0f},
     "oC, oC_HK",
     "%.04f, %.02f",
     {"No.5: Raw:3119003,720896 Cnt, Cnt"}},
    {"Pt100OutOfRange",
     0x0B00,
     1,
     "00 00 00 00 00 3F 80 00 00",
     "E8 03 00 00 00 00 0B 00",
     2,
     {-99.0f, 22.0f},
     "oC, oC_HK",
     "%.08f, %.02f",
     {"No.5: Raw:1000,720896 Cnt, Cnt"},
     {ValueError::OutOfRange}},
    // Erased X0 and X1 (1.0e30 each) throw the value out of the float range.
    {"Pt100Erased",
     0x0B00,
     1,
     "FF FF FF FF FF FF FF FF FF",
     "9B 97 2F 00 00 00 0B 00",
     2,
     {-INF, 22.0f},
     "oC, oC_HK",
     "%.08f, %.02f",
     {"No.5: Raw:3119003,720896 Cnt, Cnt"}},

    {"LoadCellNotSet",
     10000,
     0x3E80,
     "FF",
     "A2 08 C8 3E 17 D0 FE 3F",
     3,
     {2210, 1523400, 4194000},
     "(T, P_x, P_ref)",
     "%.0f, %.0f, %.0f",
     {"[3E80] No.5: Raw_T:2210 Raw_P/_I:1523400,4194000"}},
    {"LoadCellLabelled",
     10000,
     0x3E80,
     "01",
     "A2 08 38 C1 E8 D0 FE 3F",
     2,
     {2210, -1523400, 4194000},
     "oC, kg",
     "%.04f, %f",
     {"[3E80] No.5 - Illegal Coefficients, using default!",
      "[3E80] No.5: Raw_T:2210 Raw_P/_I:-1523400,4194000"}},
    {"LoadCellIllegal",
     10000,
     0x3E80,
     "00",
     "A2 08 C8 3E 17 D0 FE 3F",
     3,
     {2210, 1523400, 4194000},
     "(T, P_x, P_ref)",
     "%.0f, %.0f, %.0f",
     {"[3E80] No.5 - Illegal Coefficients, using default!",
      "[3E80] No.5: Raw_T:2210 Raw_P/_I:1523400,4194000"}},

    {"NewNode",
     0xFFFF,
     0xFFFF,
     "",
     "12 34",
     0,
     {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED},
     "(??\?)",
     "(Unknown Sensor Type)",
     {}},
    {"CodeNotInCatalogue",
     0x1234,
     1,
     "",
     "12 34",
     0,
     {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED},
     "(??\?)",
     "(Unknown Sensor Type)",
     {}},
    {"TypeNotRead", -1, 1, "", "12 34", 0, {UNTOUCHED}, "(??\?)", "(Unknown Sensor Type)", {}},
};

class ConversionByType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ConversionByType, GivesValuesTextsErrorMarksAndLines) {
    const TypeCase& c = GetParam();
    const Reading r = convert(c.typ, c.coeff, c.raw, c.adr);
    EXPECT_EQ(r.n_values, c.n_values);
    expect_values(r, c.values);
    EXPECT_STREQ(r.unit_text(), c.unit);
    EXPECT_STREQ(r.value_fmt(), c.fmt);
    EXPECT_EQ(lines(r), c.lines);
    std::vector<ValueError> errors = c.errors;
    errors.resize(BK_MAX_VALUES, ValueError::None);
    EXPECT_EQ(std::vector<ValueError>(r.error, r.error + BK_MAX_VALUES), errors);
}

INSTANTIATE_TEST_SUITE_P(Conversion, ConversionByType, ::testing::ValuesIn(type_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ConversionTest, CellSpansPminToPmaxOverTheMiddleHalfOfItsCounts) {
    // Pmin -1, Pmax 3 bar.
    const char* coeff = "BF 80 00 00 40 40 00 00 00 01 FF FF FF FF B3 A5";
    const struct {
        const char* raw;
        float bar;
    } points[] = {{"00 40 00 00 20 4E 00 00", -1.0f},
                  {"00 80 00 00 20 4E 00 00", 1.0f},
                  {"00 C0 00 00 20 4E 00 00", 3.0f}};
    for (const auto& pt : points) EXPECT_FLOAT_EQ(convert(0x0700, coeff, pt.raw).value[0], pt.bar);
    EXPECT_FLOAT_EQ(convert(0x0700, CELL_0_10, "00 C0 00 00 20 4E 00 00").value[0], 10.0f);
}

struct FormsCase {
    int typ;
    const char* coeff;
    int n_values;
    const char* unit;
    const char* fmt;
    // Quantity and symbol of each value.
    std::vector<std::string> units;
};

std::vector<std::string> units_of(const ReadingForms& f) {
    std::vector<std::string> out;
    for (int k = 0; k < f.n_values; ++k)
        out.push_back(std::string(quantity_name(f.units[k].quantity)) + " " + f.units[k].symbol);
    return out;
}

// The column names of a CSV unit text such as ":mBar, oC", joined by ','.
std::string csv_columns(std::string_view text) {
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    std::string out;
    bool start = true;
    for (char ch : text) {
        if (ch == ' ' && start) continue;
        start = ch == ',';
        out += ch;
    }
    return out;
}

// The forms follow the type and its coefficients alone: the CSV header
// names its columns with them before anything was measured. Every value
// says what it measures; values that are counts under a unit's name (no
// valid coefficients) are counts.
TEST(ConversionTest, FormsNameEveryValueWithItsQuantity) {
    const std::string C = "temperature \u00b0C", N = "count ";
    const FormsCase cases[] = {
        {0x0100, "00 00", 1, ":oC", ",%.04f", {C}},
        {0x0101, "00 00 00 00", 2, ":oC,oC_HK", ",%.04f,%.04f", {C, C}},
        {0x0200, LEVEL_CAL, 2, ":oC,Bar", ",%.04f,%f", {C, "pressure bar"}},
        {0x0200,
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         3,
         ":T,P_p,P_i",
         ",%.0f,%.0f,%.0f",
         {N, N, N}},
        {0x0300, "", 1, ":Cnt", ",%.0f", {N}},
        {0x0400, "", 2, ":oC,rH", ",%.04f,%.02f", {C, "humidity %"}},
        {0x0500, "", 4, ":Cnt32,Delta,K-Cnt,Pin", ",%.0f, %.0f, %.0f, %.0f", {N, N, N, N}},
        {0x0600, BARO, 2, ":mBar, oC", ",%.3f, %.2f", {"pressure mbar", C}},
        {0x0600, BARO_BAD_MARKER, 2, ":mBar, oC", ",%.3f, %.2f", {N, N}},
        {0x0700, CELL_0_10, 2, ":Bar, oC", ",%.5f, %.2f", {"pressure bar", C}},
        {0x0700, CELL_18, 2, ":Bar, oC", ",%.5f, %.2f", {"pressure bar", C}},
        {0x0700,
         "00 00 00 00 41 20 00 00 00 01 FF FF FF FF 00 00",
         2,
         ":Bar, oC",
         ",%.5f, %.2f",
         {N, N}},
        {0x0800,
         "",
         4,
         ":Dir,AvSpeed,MinSpeed,MaySpeed",
         ",%.0f, %.0f, %.0f, %.0f",
         {"wind_direction \u00b0", "wind_speed m/s", "wind_speed m/s", "wind_speed m/s"}},
        {0x0900,
         "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6 01 FF FF FF FF FF FF FF FF",
         1,
         ":oC",
         ",%.08f",
         {C}},
        {0x0A00, "01 00 00 00 00 3F 80 00 00", 2, ":oC, oC_HK", ",%.08f, %.08f", {C, C}},
        {0x0A00,
         "02 00 00 00 00 3F 80 00 00",
         2,
         ":mV(A0/GND), oC_HK",
         ",%.04f, %.04f",
         {"voltage mV", C}},
        {0x0A00,
         "04 00 00 00 00 3F 80 00 00",
         2,
         ":mA(A2/GND), oC_HK",
         ",%.04f, %.04f",
         {"current mA", C}},
        {0x0A00, "07 00 00 00 00 3F 80 00 00", 2, ":nn (not init), oC_HK", ",%.04f, %.04f", {N, C}},
        {0x0B00, "08 00 00 00 00 3F 80 00 00", 2, ":oC, oC_HK", ",%.04f, %.02f", {C, C}},
        // The load cell is not scaled yet: its values are counts whatever the labels say.
        {10000, "01", 2, ":oC,kg", ",%.04f,%f", {N, N}},
        {10000, "00", 3, ":T,P_x,P_ref", ",%.0f,%.0f,%.0f", {N, N, N}},
        {0xFFFF, "", 0, "(??\?)", "(Unknown Sensor Type)", {}},
        {0x1234, "", 0, "(??\?)", "(Unknown Sensor Type)", {}},
    };
    for (const FormsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typ << " " << c.coeff);
        // Level coefficients not read completely: the forms need nothing more.
        const NodeBytes b(c.coeff, "");
        const ReadingForms& f = reading_forms(c.typ, b.coeff);
        EXPECT_EQ(f.n_values, c.n_values);
        EXPECT_STREQ(f.csv_unit, c.unit);
        EXPECT_STREQ(f.csv_fmt, c.fmt);
        EXPECT_EQ(units_of(f), c.units);
        std::string names;
        for (int k = 0; k < f.n_values; ++k) names += (k ? "," : "") + std::string(f.units[k].name);
        if (f.n_values > 0) {
            EXPECT_EQ(names, csv_columns(f.csv_unit));
        }
    }
}

TEST(ConversionDeathTest, LevelWithoutCompleteCoefficientsEndsTheProgram) {
    for (int flag : {16, 0}) {
        EXPECT_DEATH(convert(0x0200, LEVEL_CAL, "78 14 C0 6F 07 00 09 3D", 0x0457, flag),
                     "bk_bustarn\\.knoten\\[idx\\]\\.coeff_rd_flag==17");
    }
}

TEST(DecodeTest, ReadsEachByteOrder) {
    const uint8_t b[] = {0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    EXPECT_EQ(get_u16_le(b), 0x1234);
    EXPECT_EQ(get_u16_be(b), 0x3412);
    EXPECT_EQ(get_u32_le(b), 0x56781234u);
    EXPECT_EQ(get_u32_le(b + 6), 0x8000007Fu);
    EXPECT_EQ(get_s24_le(b + 4), 8388607);
    EXPECT_EQ(get_s24_le(b + 7), -8388608);
    const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(get_s24_le(ones), -1);
}

TEST(DecodeTest, FloatsAreBigEndianAndErasedOnesAreNotSet) {
    const uint8_t f[] = {0x3F, 0xA0, 0x00, 0x00, 0xC2, 0x20, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(get_float_be(f), 1.25f);
    EXPECT_EQ(get_float_be(f + 4), -40.0f);
    EXPECT_EQ(get_float_be(f + 8), 1.0e30f);
    EXPECT_TRUE(coeff_is_set(get_float_be(f + 4)));
    EXPECT_FALSE(coeff_is_set(get_float_be(f + 8)));
    EXPECT_TRUE(coeff_is_set(1.0e29f)); // only what lies above counts as erased
}

} // namespace
