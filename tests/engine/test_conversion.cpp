// Conversion of raw node readings into values, unit texts and terminal lines.
// The expected numbers were worked out by hand from the types' formulas.

#include "diag/term.h"
#include "engine/conversion/convert_measurement.h"
#include "engine/conversion/raw_decode.h"
#include "engine/node_table.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace {

constexpr int IDX = 5;
// What value holds before a conversion, to see which entries it wrote.
constexpr float UNTOUCHED = -12345.0f;

class ConversionFixture : public VirtualTimeTest {
  protected:
    ConversionFixture() {
        bk_bustarn_reset();
        term_start();
    }
    ~ConversionFixture() override {
        term_stop();
        bk_bustarn_reset();
    }

    // A node as a measurement leaves it. typ_index stays 0 (unknown row):
    // the conversion goes by the type code alone.
    NodeRecord& node(int typ, const char* coeff, const char* raw, int adr = 0x0457) {
        NodeRecord& n = bk_bustarn.knoten[IDX];
        n.adr = adr;
        n.typ = typ;
        std::vector<uint8_t> c = hex_bytes(coeff), r = hex_bytes(raw);
        std::copy(c.begin(), c.end(), n.coeff);
        n.coeff_rd_flag = static_cast<int32_t>(c.size());
        std::copy(r.begin(), r.end(), n.raw);
        for (float& v : n.value) v = UNTOUCHED;
        n.n_values = 99;
        return n;
    }

    // Every complete line written so far; nothing may be left unfinished.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        char buf[TERM_FORMAT_SIZE + 1];
        while (term_has_line()) {
            term_getline(buf, TERM_FORMAT_SIZE);
            out.emplace_back(buf);
        }
        EXPECT_EQ(term_queue.term_rd, term_queue.term_wr) << "text without a line end";
        return out;
    }
};

void expect_values(const NodeRecord& n, const std::vector<float>& expected) {
    for (size_t k = 0; k < expected.size(); ++k) {
        float e = expected[k], v = n.value[k];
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
     {"No.5: Raw:34000 -> 9.6314 (T_int RAW: -1 -> -99.0000 \260C)  oC,oC_HK"}},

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
     {"No.5: Raw:65532,30000 -> 0.0000,51.22 oC,rH", "Error FFFC/7530!"}},
    {"HumidityHumidityError",
     0x0400,
     1,
     "",
     "90 65 FF FF",
     2,
     {22.86315f, 0.0f},
     "oC,rH",
     "%.04f,%.02f",
     {"No.5: Raw:26000,65535 -> 22.8631,0.00 oC,rH", "Error 6590/FFFF!"}},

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
     {"No.5: Raw:-1,20000 (Typ:1, Pmin/Pmax:0.00/10.00 bar)"}},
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
     {"No.5: Raw:-1,-4096 (Typ:18, Pmin/Pmax:0.00/10.00 bar)"}},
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
     {"*** WARNING: Invalid Koeffs ****", "No.5: Raw:-1,20000 (Typ:0, Pmin/Pmax:0.00/0.00 bar)"}},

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
     {"No.5: Raw:0x932ec5 -> -99.00000000 oC"}},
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
     {"No.5: Raw:0x1932ec5 -> -195.00000000 oC"}},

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
     {"No.5: Raw:1000,720896 Cnt, Cnt"}},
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

class ConversionByType : public ConversionFixture,
                         public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ConversionByType, TerminalModeGivesValuesTextsAndLines) {
    const TypeCase& c = GetParam();
    NodeRecord& n = node(c.typ, c.coeff, c.raw, c.adr);
    convert_measurement(IDX, CONV_TERMINAL);
    EXPECT_EQ(n.n_values, c.n_values);
    expect_values(n, c.values);
    EXPECT_STREQ(n.unit_text, c.unit);
    EXPECT_STREQ(n.value_fmt, c.fmt);
    EXPECT_EQ(lines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Conversion, ConversionByType, ::testing::ValuesIn(type_cases),
                         [](const auto& test) { return std::string(test.param.name); });

class ConversionTest : public ConversionFixture {};

TEST_F(ConversionTest, CellSpansPminToPmaxOverTheMiddleHalfOfItsCounts) {
    // Pmin -1, Pmax 3 bar.
    const char* coeff = "BF 80 00 00 40 40 00 00 00 01 FF FF FF FF B3 A5";
    const struct {
        const char* raw;
        float bar;
    } points[] = {{"00 40 00 00 20 4E 00 00", -1.0f},
                  {"00 80 00 00 20 4E 00 00", 1.0f},
                  {"00 C0 00 00 20 4E 00 00", 3.0f}};
    for (const auto& pt : points) {
        node(0x0700, coeff, pt.raw);
        convert_measurement(IDX, CONV_TERMINAL);
        EXPECT_FLOAT_EQ(bk_bustarn.knoten[IDX].value[0], pt.bar) << pt.raw;
    }
    node(0x0700, CELL_0_10, "00 C0 00 00 20 4E 00 00");
    convert_measurement(IDX, CONV_TERMINAL);
    EXPECT_FLOAT_EQ(bk_bustarn.knoten[IDX].value[0], 10.0f);
}

struct CsvCase {
    int typ;
    const char* coeff;
    const char* raw;
    int n_values;
    float value0;
    const char* unit;
    const char* fmt;
};

TEST_F(ConversionTest, CsvHeaderModeGivesCsvFormsAndValuesWithoutLines) {
    const CsvCase cases[] = {
        {0x0100, "00 00", "D0 84", 1, 9.631355f, ":oC", ",%.04f"},
        {0x0101, "00 00 00 00", "D0 84 40 9C 00 00 00 00", 2, 9.631355f, ":oC,oC_HK",
         ",%.04f,%.04f"},
        {0x0200, LEVEL_CAL, "78 14 C0 6F 07 00 09 3D", 2, 12.4f, ":oC,Bar", ",%.04f,%f"},
        {0x0200, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "78 14 C0 6F 07 00 09 3D", 3,
         5240, ":T,P_p,P_i", ",%.0f,%.0f,%.0f"},
        {0x0300, "", "D2 04", 1, 1234, ":Cnt", ",%.0f"},
        {0x0400, "", "90 65 30 75", 2, 22.86315f, ":oC,rH", ",%.04f,%.02f"},
        {0x0500, "", "FE FF FF FF 34 A2 03 01", 4, -2, ":Cnt32,Delta,K-Cnt,Pin",
         ",%.0f, %.0f, %.0f, %.0f"},
        {0x0600, BARO, "A4 A7 62 00 44 41 7B 00", 2, 1100.0296f, ":mBar, oC", ",%.3f, %.2f"},
        {0x0700, CELL_0_10, "00 80 00 00 20 4E 00 00", 2, 5.0f, ":Bar, oC", ",%.5f, %.2f"},
        {0x0800, "", "09 01 22 00 0C 00 3A 00", 4, 265, ":Dir,AvSpeed,MinSpeed,MaySpeed",
         ",%.0f, %.0f, %.0f, %.0f"},
        {0x0900, "1E 6F 5E 61 B0 8C 17 80 4D 9F B4 A6 01 FF FF FF FF FF FF FF FF", "00 90 FF FF", 1,
         12.626733f, ":oC", ",%.08f"},
        {0x0A00, "02 00 00 00 00 3F 80 00 00", "D2 04 00 00 00 80 0F 00", 2, 1234,
         ":mV(A0/GND), oC_HK", ",%.04f, %.04f"},
        {0x0A00, "07 00 00 00 00 3F 80 00 00", "D2 04 00 00 00 80 0F 00", 2, 1234,
         ":nn (not init), oC_HK", ",%.04f, %.04f"},
        {0x0B00, "08 00 00 00 00 3F 80 00 00", "9B 97 2F 00 00 00 0B 00", 2, -17.979961f,
         ":oC, oC_HK", ",%.04f, %.02f"},
        {10000, "01", "A2 08 C8 3E 17 D0 FE 3F", 2, 2210, ":oC,kg", ",%.04f,%f"},
        {10000, "00", "A2 08 C8 3E 17 D0 FE 3F", 3, 2210, ":T,P_x,P_ref", ",%.0f,%.0f,%.0f"},
        {0xFFFF, "", "", 0, UNTOUCHED, "(??\?)", "(Unknown Sensor Type)"},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typ << " " << c.coeff);
        NodeRecord& n = node(c.typ, c.coeff, c.raw);
        convert_measurement(IDX, CONV_CSV_HEADER);
        EXPECT_EQ(n.n_values, c.n_values);
        expect_values(n, {c.value0});
        EXPECT_STREQ(n.unit_text, c.unit);
        EXPECT_STREQ(n.value_fmt, c.fmt);
        EXPECT_EQ(lines(), std::vector<std::string>{});
    }
}

TEST_F(ConversionTest, CsvHeaderModeStillWarnsAboutInvalidPressureCoefficients) {
    const std::vector<std::string> warning = {"*** WARNING: Invalid Koeffs ****"};
    NodeRecord& baro = node(0x0600, BARO_BAD_MARKER, "A4 A7 62 00 44 41 7B 00");
    convert_measurement(IDX, CONV_CSV_HEADER);
    expect_values(baro, {6465444, 8077636});
    EXPECT_EQ(lines(), warning);

    NodeRecord& cell =
        node(0x0700, "00 00 00 00 41 20 00 00 00 01 FF FF FF FF 00 00", "00 80 00 00 20 4E 00 00");
    convert_measurement(IDX, CONV_CSV_HEADER);
    expect_values(cell, {32768, 20000});
    EXPECT_EQ(lines(), warning);
}

TEST_F(ConversionTest, TextsOnlyModesLeaveTheValuesAlone) {
    // Never measured, coefficients not even read: only the texts are wanted,
    // so neither the missing level coefficients nor bad markers matter.
    NodeRecord& level = node(0x0200, LEVEL_CAL, "78 14 C0 6F 07 00 09 3D");
    level.coeff_rd_flag = 0;
    convert_measurement(IDX, CONV_CSV_TEXTS);
    EXPECT_EQ(level.n_values, 2);
    EXPECT_STREQ(level.unit_text, ":oC,Bar");
    EXPECT_STREQ(level.value_fmt, ",%.04f,%f");
    expect_values(level, {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED});

    NodeRecord& baro = node(0x0600, BARO_BAD_MARKER, "A4 A7 62 00 44 41 7B 00");
    convert_measurement(IDX, CONV_CSV_TEXTS);
    EXPECT_EQ(baro.n_values, 2);
    EXPECT_STREQ(baro.unit_text, ":mBar, oC");
    expect_values(baro, {UNTOUCHED, UNTOUCHED});

    // The terminal forms alone.
    NodeRecord& wind = node(0x0800, "", "09 01 22 00 0C 00 3A 00");
    convert_measurement(IDX, CONV_TEXTS_ONLY);
    EXPECT_EQ(wind.n_values, 4);
    EXPECT_STREQ(wind.unit_text, "Dir,AvSpeed,MinSpeed,MaySpeed");
    EXPECT_STREQ(wind.value_fmt, "%.0f, %.0f, %.0f, %.0f");
    expect_values(wind, {UNTOUCHED});
    EXPECT_EQ(lines(), std::vector<std::string>{});
}

TEST_F(ConversionTest, LoggerDataLineKeepsTheLastMeasuredValues) {
    NodeRecord& n = node(0x0400, "", "90 65 30 75");
    convert_measurement(IDX, CONV_TERMINAL);
    lines();
    n.raw[0] = 0x00; // a later reading that was not converted
    n.n_values = 0;  // as the logger leaves it after writing the node
    convert_measurement(IDX, CONV_CSV_TEXTS);
    EXPECT_EQ(n.n_values, 2);
    expect_values(n, {22.86315f, 51.2205f});
    EXPECT_STREQ(n.value_fmt, ",%.04f,%.02f");
}

TEST_F(ConversionTest, LevelFormsFollowTheParIdInEveryMode) {
    NodeRecord& n = node(0x0200, LEVEL_CAL, "78 14 C0 6F 07 00 09 3D");
    n.coeff[0] = 2;
    convert_measurement(IDX, CONV_CSV_TEXTS);
    EXPECT_EQ(n.n_values, 3);
    EXPECT_STREQ(n.unit_text, ":T,P_p,P_i");
    // The illegal Par.-ID is a terminal note only.
    convert_measurement(IDX, CONV_CSV_HEADER);
    expect_values(n, {5240, 487360, 4000000});
    EXPECT_EQ(lines(), std::vector<std::string>{});
}

using ConversionDeathTest = ConversionFixture;

TEST_F(ConversionDeathTest, LevelWithoutCompleteCoefficientsEndsTheProgram) {
    NodeRecord& n = node(0x0200, LEVEL_CAL, "78 14 C0 6F 07 00 09 3D");
    n.coeff_rd_flag = 16;
    EXPECT_DEATH(convert_measurement(IDX, CONV_TERMINAL),
                 "bk_bustarn\\.knoten\\[idx\\]\\.coeff_rd_flag==17");
    n.coeff_rd_flag = 0;
    EXPECT_DEATH(convert_measurement(IDX, CONV_CSV_HEADER),
                 "bk_bustarn\\.knoten\\[idx\\]\\.coeff_rd_flag==17");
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
