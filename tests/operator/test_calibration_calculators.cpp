// The "Calc" buttons' proposals, and calibration round trips on a simulated
// bus: after the proposal is transferred and written, the node reads the
// set point.

#include "operator/calibration/calibration_calculators.h"
#include "operator/measure_nodes.h"
#include "support/engine_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace selvane;
using namespace selvane::test;
using F = CoeffField;

namespace {

struct CalcCase {
    const char* what;
    int typ;
    const char* raw;
    const char* coeff;
    float value;
    std::vector<std::pair<F, const char*>> typed;
    std::vector<std::pair<F, const char*>> proposed;
};

class CalculatorTest : public VirtualTimeTest {
  protected:
    CalculatorTest() { bk_bustarn_reset(); }
    ~CalculatorTest() override { bk_bustarn_reset(); }

    void run_case(const CalcCase& c) {
        bk_bustarn.anz_knoten = 1;
        bk_bustarn.sel_index = 0;
        NodeRecord& n = bk_bustarn.knoten[0];
        n = NodeRecord{};
        n.typ = c.typ;
        n.typ_index = find_type_index(c.typ);
        std::memset(n.coeff, 0xFF, sizeof n.coeff);
        auto coeff = hex_bytes(c.coeff), raw = hex_bytes(c.raw);
        std::copy(coeff.begin(), coeff.end(), n.coeff);
        std::copy(raw.begin(), raw.end(), n.raw);
        n.reading.value[0] = c.value;
        editor.show();
        for (auto [field, text] : c.typed) editor.text(field) = text;
        calc_for_type(editor, n);
        for (auto [field, text] : c.proposed)
            EXPECT_EQ(editor.text(field), text) << c.what << ": " << coeff_field_name(field);
    }

    CoeffEditor editor;
};

TEST_F(CalculatorTest, ProposalsOfTheWorkedExamples) {
    // Count 50000 is 50 C3; 43000 is F8 A7. The curve reads 137.30816 degC at 50000.
    const CalcCase cases[] = {
        {"at the curve, erased",
         0x0100,
         "50 C3",
         "FF FF",
         0,
         {{F::VeltorSoll, "137.30816"}},
         {{F::VeltorOffset, "0"}}},
        {"at the curve, offset 10",
         0x0100,
         "50 C3",
         "0A 00",
         0,
         {{F::VeltorSoll, "137.30816"}},
         {{F::VeltorOffset, "10"}}},
        {"20 degC",
         0x0100,
         "50 C3",
         "00 00",
         0,
         {{F::VeltorSoll, "20.0"}},
         {{F::VeltorOffset, "-14678"}}},
        {"INT 25 degC",
         0x0101,
         "50 C3 F8 A7",
         "07 00 FF FF",
         0,
         {{F::VeltorSoll, "x"}, {F::INTSoll, "25.0"}},
         {{F::VeltorOffset, "7"}, {F::INTOffset, "-35"}}},
        // Blanks around a set point do not hide it; a comma is its point.
        {"blanks and comma",
         0x0101,
         "50 C3 F8 A7",
         "00 00 FF FF",
         0,
         {{F::VeltorSoll, " 20,0 "}, {F::INTSoll, "+25"}},
         {{F::VeltorOffset, "-14678"}, {F::INTOffset, "-35"}}},
        {"no INT on 0x0100",
         0x0100,
         "50 C3",
         "07 00 05 00",
         0,
         {{F::VeltorSoll, ""}, {F::INTSoll, "25"}},
         {{F::VeltorOffset, "7"}, {F::INTOffset, "5"}}},
        {"PT100 erased", 0x0A00, "", "01", 20.5f, {{F::PTSoll, "20.0"}}, {{F::PTOff, "0.5"}}},
        {"PT100 stored",
         0x0B00,
         "",
         "01 3E 80 00 00",
         20.5f,
         {{F::PTSoll, "20.0"}},
         {{F::PTOff, "0.75"}}},
        {"PT100 at byte 12",
         0x0900,
         "",
         "00 00 00 00 00 00 00 00 00 00 00 00 01 3E 80 00 00",
         20.5f,
         {{F::PTSoll, "20.0"}},
         {{F::PTOff, "0.75"}}},
        {"cell zero point",
         0x0700,
         "",
         "FF FF FF FF FF FF FF FF 00 00",
         1.2f,
         {{F::LDsoll, "1.0"}, {F::LDOffset, "keep"}},
         {{F::LDZero, "-0.2"}, {F::LDOffset, "0"}}},
        {"cell stored zero",
         0x0700,
         "",
         "3F 00 00 00 FF FF FF FF 00 00",
         1.2f,
         {{F::LDsoll, "1.0"}},
         {{F::LDZero, "0.3"}}},
        {"cell kind 18",
         0x0700,
         "",
         "FF FF FF FF FF FF FF FF 00 12",
         1.2f,
         {{F::LDsoll, "1.0"}, {F::LDZero, "keep"}},
         {{F::LDOffset, "0.2"}, {F::LDZero, "keep"}}},
        {"cell kind 18 stored",
         0x0700,
         "",
         "FF FF FF FF FF FF FF FF 00 12 3D CC CC CD",
         1.2f,
         {{F::LDsoll, "1.0"}},
         {{F::LDOffset, "0.3"}}},
    };
    for (const CalcCase& c : cases) run_case(c);
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(CalculatorTest, AnUnmeasuredNodeIsReportedAndNoFieldChanges) {
    run_case({"unmeasured",
              0x0101,
              "00 00 00 00",
              "07 00 03 00",
              0,
              {{F::VeltorSoll, "20"}, {F::VeltorOffset, "keep"}, {F::INTOffset, "keep"}},
              {{F::VeltorOffset, "keep"}, {F::INTOffset, "keep"}}});
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "No Values, click measure first!");
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
}

// A proposal that is not finite, or that its field cannot hold, is refused
// with a message and no field changes, also the other calculator's.
TEST_F(CalculatorTest, ProposalsTheFieldsCannotHoldAreRefused) {
    struct Refusal {
        CalcCase c;
        const char* report;
    };
    const Refusal cases[] = {
        {{"below the curve",
          0x0100,
          "50 C3",
          "07 00",
          0,
          {{F::VeltorSoll, "-2000"}, {F::VeltorOffset, "keep"}},
          {{F::VeltorOffset, "keep"}}},
         "Calculated pt-offset = nan out of Range:\nOffset -32768..32767 (dec)"},
        {{"beyond an offset count",
          0x0101,
          "50 C3 F8 A7",
          "07 00 FF FF",
          0,
          {{F::VeltorSoll, "20"}, {F::INTSoll, "1e9"}, {F::VeltorOffset, "keep"}},
          {{F::VeltorOffset, "keep"}, {F::INTOffset, "-1"}}},
         "Calculated int-offset = 1.44177e+11 out of Range:\nOffset -32768..32767 (dec)"},
        // Stored offsets of -1e38 and -3e38 with set points near the largest float.
        {{"PT100 beyond a float",
          0x0A00,
          "",
          "01 FE 96 76 99",
          20.5f,
          {{F::PTSoll, "3e38"}, {F::PTOff, "keep"}},
          {{F::PTOff, "keep"}}},
         "Calculated offset = -inf out of Range:\nsingle precision -3.40282e+38..3.40282e+38"},
        {{"cell beyond a float",
          0x0700,
          "",
          "FF 61 B1 E6 FF FF FF FF 00 00",
          1.2f,
          {{F::LDsoll, "-3e38"}, {F::LDZero, "keep"}, {F::LDOffset, "keep"}},
          {{F::LDZero, "keep"}, {F::LDOffset, "keep"}}},
         "Calculated zero = -inf out of Range:\nsingle precision -3.40282e+38..3.40282e+38"},
    };
    for (const Refusal& r : cases) {
        reports.clear();
        run_case(r.c);
        ASSERT_EQ(reports.reports().size(), 1u) << r.c.what;
        EXPECT_EQ(reports.reports()[0].text, r.report) << r.c.what;
    }
}

// A set point that begins like a number must be wholly one, or Calc is
// refused naming it and no field changes; one that does not begin like a
// number leaves its calculator out.
TEST_F(CalculatorTest, SetPointsAreReadExactly) {
    struct Case {
        int typ;
        F field;
        const char* text;
        CalcResult result;
        const char* report; // empty: none
    };
    const Case cases[] = {
        {0x0101, F::VeltorSoll, "20x", CalcResult::Refused, "Not a number:\nPT SetPoint °C: '20x'"},
        {0x0101, F::INTSoll, "25,5,1", CalcResult::Refused,
         "Not a number:\nINT SetPoint °C: '25,5,1'"},
        {0x0A00, F::PTSoll, "-", CalcResult::Refused, "Not a number:\nSetPoint °C: '-'"},
        {0x0A00, F::PTSoll, "1e39", CalcResult::Refused,
         "Value out of Range:\nSetPoint °C: '1e39' (single precision)"},
        {0x0A00, F::PTSoll, "x", CalcResult::Done, ""},
        {0x0700, F::LDsoll, "Soll", CalcResult::Done, ""},
    };
    const F proposals[] = {F::VeltorOffset, F::INTOffset, F::PTOff, F::LDZero, F::LDOffset};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reports.clear();
        NodeRecord& n = bk_bustarn.knoten[0];
        bk_bustarn.anz_knoten = 1;
        n = NodeRecord{};
        n.typ = c.typ;
        n.raw[0] = 0x50;
        editor.show();
        for (F f : {F::VeltorSoll, F::INTSoll}) editor.text(f) = "20";
        for (F f : proposals) editor.text(f) = "keep";
        editor.text(c.field) = c.text;
        EXPECT_EQ(calc_for_type(editor, n), c.result);
        for (F f : proposals) EXPECT_EQ(editor.text(f), "keep") << coeff_field_name(f);
        const auto& shown = reports.reports();
        EXPECT_EQ(shown.empty() ? "" : shown[0].text, c.report);
    }
}

TEST(CalculatorRounding, HalvesGoAwayFromZero) {
    EXPECT_EQ(round_count(2.5), 3);
    EXPECT_EQ(round_count(-2.5), -3);
    EXPECT_EQ(round_count(-0.4), 0);
    EXPECT_NEAR(int_count(25.0), 298 * 144.177, 0.01);
}

// A node measured, calibrated by the calculator's proposal, written and
// measured again reads its set point.
class CalibrationRoundTrip : public EngineTest {};

TEST_F(CalibrationRoundTrip, TheNodeReadsTheSetPointAfterTheTransfer) {
    struct Case {
        const char* what;
        uint16_t type;
        const char* coeff;
        const char* raw;
        std::vector<std::pair<F, const char*>> set_points;
        std::vector<std::pair<int, float>> expected; // value index, reading
        float tolerance;
    };
    const Case cases[] = {
        // Half a count of the curve near 20 degC is 0.004 degC; of the INT count 0.0035.
        {"old temperature",
         0x0100,
         "00 00",
         "D0 84",
         {{F::VeltorSoll, "20.0"}},
         {{0, 20.0f}},
         0.005f},
        {"old temperature with INT",
         0x0101,
         "FF FF 10 00",
         "D0 84 F8 A7",
         {{F::VeltorSoll, "-5.5"}, {F::INTSoll, "25"}},
         {{0, -5.5f}, {1, 25.0f}},
         0.005f},
        {"PT100 layout",
         0x0A00,
         "01 3E 80 00 00 3F 80 00 00",
         "C0 C6 2D 00 00 00 00 00",
         {{F::PTSoll, "21.5"}},
         {{0, 21.5f}},
         1e-3f},
        {"pressure cell kind 18",
         0x0700,
         "00 00 00 00 41 20 00 00 00 12 3D CC CC CD",
         "A0 86 01 00 00 10 00 00",
         {{F::LDsoll, "8.0"}},
         {{0, 8.0f}},
         1e-4f},
    };
    for (const Case& c : cases) {
        sim::SimNodeConfig node_config = node(0x0120, c.type);
        node_config.coeff = hex_bytes(c.coeff);
        node_config.raw = {hex_bytes(c.raw)};
        sim::SimBusConfig config;
        config.nodes = {node_config};
        start_engine(config);
        know_nodes(config);
        select(0x0120);
        ASSERT_EQ(MeasureNodes(*this, 0), BK_RC_OK) << c.what;

        CoeffEditor editor;
        editor.show();
        for (auto [field, text] : c.set_points) editor.text(field) = text;
        ASSERT_EQ(calc_for_type(editor, bk_selected()), CalcResult::Done) << c.what;
        ASSERT_TRUE(editor.press_transfer()) << c.what;
        ASSERT_TRUE(editor.transfer) << c.what;
        ASSERT_EQ(run_job(BK_CMD_WRITE_COEFF), BK_RC_OK) << c.what;
        ASSERT_EQ(MeasureNodes(*this, 0), BK_RC_OK) << c.what;
        for (auto [index, reading] : c.expected)
            EXPECT_NEAR(bk_selected().reading.value[index], reading, c.tolerance) << c.what;
        bk_stop();
    }
}

} // namespace
