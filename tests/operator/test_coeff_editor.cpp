// The coefficient editor's texts per sensor type, Transfer's comparison and
// packing, Reset, and the coefficient byte encodings under them.

#include "engine/conversion/coeff_codec.h"
#include "engine/sensor_types.h"
#include "operator/calibration/coeff_editor.h"
#include "operator/calibration/level_linearisation.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace selvane;
using namespace selvane::test;
using F = CoeffField;

namespace {

class CoeffEditorTest : public VirtualTimeTest {
  protected:
    CoeffEditorTest() { bk_bustarn_reset(); }
    ~CoeffEditorTest() override { bk_bustarn_reset(); }

    // The selected node: erased coefficients, then the given bytes from 0.
    NodeRecord& node(int typ, const char* coeff = "", int adr = 0x00A1) {
        bk_bustarn.anz_knoten = 1;
        bk_bustarn.sel_index = 0;
        NodeRecord& n = bk_bustarn.knoten[0];
        n.adr = adr;
        n.typ = typ;
        n.typ_index = find_type_index(typ);
        n.coeff_rd_flag = sensor_types[n.typ_index].coeff_count;
        std::memset(n.coeff, 0xFF, sizeof n.coeff);
        std::vector<uint8_t> bytes = hex_bytes(coeff);
        std::copy(bytes.begin(), bytes.end(), n.coeff);
        return n;
    }

    std::vector<uint8_t> table_bytes(int from, int count) {
        const uint8_t* c = bk_bustarn.knoten[0].coeff;
        return {c + from, c + from + count};
    }

    CoeffEditor editor;
};

TEST(CoeffCodec, EncodesEachKindInItsByteOrder) {
    uint8_t b[4];
    put_float_be(b, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), hex_bytes("3F 80 00 00"));
    EXPECT_EQ(get_float_be(b), 1.0f);
    EXPECT_EQ(get_float_be(hex_bytes("FF FF FF FF").data()), 1.0e30f);
    put_offset_count(b, -2);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 2), hex_bytes("FE FF"));
    EXPECT_EQ(get_offset_count(hex_bytes("FF FF").data()), -1);
    EXPECT_EQ(get_offset_count(hex_bytes("34 12").data()), 0x1234);
    put_u16_be(b, 18);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 2), hex_bytes("00 12"));
    EXPECT_EQ(get_u16_be(hex_bytes("FF FF").data()), 65535);
}

TEST_F(CoeffEditorTest, ShowsTheFieldsAndGroupsOfEachType) {
    struct Case {
        int typ;
        const char* coeff;
        unsigned groups;
        std::vector<std::pair<F, const char*>> texts;
    };
    const Case cases[] = {
        {0x0100,
         "",
         GROUP_VELTOR,
         {{F::VeltorOffset, "-1"}, {F::VeltorIstCnt, "34000"}, {F::VeltorIstoC, "20.5000"}}},
        {0x0101,
         "0A 00 F6 FF",
         GROUP_VELTOR | GROUP_VELTOR_INT,
         {{F::VeltorOffset, "10"},
          {F::INTOffset, "-10"},
          {F::INTIstCnt, "43000"},
          {F::INTIstoC, "25.2500"}}},
        {0x0200,
         "",
         GROUP_LEVEL,
         {{F::SetNo, "255"},
          {F::PX0, "(not init.)"},
          {F::PX1, "(not init.)"},
          {F::TX0, "(not init.)"},
          {F::TX1, "(not init.)"}}},
        {0x0200,
         "01 3F C0 00 00 40 C0 00 00",
         GROUP_LEVEL,
         {{F::SetNo, "1"}, {F::PX0, "1.5"}, {F::PX1, "6"}}},
        {0x0700,
         "FF FF FF FF 41 20 00 00 00 12",
         GROUP_CELL,
         {{F::LDZero, "0.0 (not init.)"},
          {F::LDEnd, "10"},
          {F::LDTyp, "18"},
          {F::LDOffset, "0.0"},
          {F::LDist, "20.50000"}}},
        {0x0700, "", GROUP_CELL, {{F::LDEnd, "0.0 (not init.)"}, {F::LDTyp, "65535"}}},
        {0x0900,
         "00 00 00 00 00 00 00 00 00 00 00 00 01",
         GROUP_PT100,
         {{F::SetNoPT, "1"},
          {F::PTOff, "0.0 (not init.)"},
          {F::PTMulti, "1.0 (not init.)"},
          {F::PTIstoC, "20.5000"}}},
        {0x0A00,
         "04 3E 80 00 00 3F 80 00 00",
         GROUP_PT100,
         {{F::SetNoPT, "4"}, {F::PTOff, "0.25"}, {F::PTMulti, "1"}}},
        {0x0300, "", 0, {}},
    };
    for (const Case& c : cases) {
        NodeRecord& n = node(c.typ, c.coeff);
        std::memcpy(n.raw, hex_bytes("D0 84 F8 A7").data(), 4);
        n.reading.value[0] = 20.5f;
        n.reading.value[1] = 25.25f;
        editor.show();
        EXPECT_EQ(editor.groups(), c.groups) << std::hex << c.typ;
        for (auto [field, text] : c.texts)
            EXPECT_EQ(editor.text(field), text)
                << std::hex << c.typ << " " << coeff_field_name(field);
    }
    EXPECT_TRUE(editor.list_lines().empty()); // the counter keeps no coefficients
}

TEST_F(CoeffEditorTest, CaptionAndListAfterASecondShowing) {
    node(0x0200, "01 02 03 04 05 06 07");
    editor.show();
    std::string caption = editor.caption("Coefficients");
    editor.show();
    EXPECT_EQ(editor.caption(caption), "Coefficients - Adr.: 00A1, Type: 512");
    auto lines = editor.list_lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "00: 1");
    EXPECT_EQ(lines[7], "07: 255");
}

TEST_F(CoeffEditorTest, TransferStoresOnlyFieldsWhoseTextChanged) {
    struct Case {
        int typ;
        const char* coeff;
        std::vector<std::pair<F, const char*>> typed;
        int at;
        const char* bytes_after;
        bool transfer;
    };
    // 0.1234567 is 3D FC D6 DE in single precision, 0.123457 3D FC D7 06.
    const Case cases[] = {
        {0x0A00, "01 3D FC D6 DE 3F 80 00 00", {}, 1, "3D FC D6 DE", false},
        {0x0A00, "01 3D FC D6 DE 3F 80 00 00", {{F::PTOff, "0.123457"}}, 1, "3D FC D6 DE", false},
        {0x0A00, "01 3D FC D6 DE 3F 80 00 00", {{F::PTOff, "0.1234570"}}, 1, "3D FC D7 06", true},
        {0x0100, "FF FF", {}, 0, "FF FF", false},
        {0x0100, "FF FF", {{F::VeltorOffset, " -2 "}}, 0, "FE FF", true},
        {0x0700, "", {{F::LDTyp, "65534"}}, 8, "FF FE", true},
        {0x0200, "", {{F::PX1, "1,5"}}, 5, "3F C0 00 00", true}, // a decimal comma
        // Untouched not-initialised texts store the number they begin with.
        {0x0200, "", {}, 0, "FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", true},
        {0x0B00, "", {}, 0, "FF 00 00 00 00 3F 80 00 00", true},
        {0x0700, "", {}, 0, "00 00 00 00 00 00 00 00 FF FF 00 00 00 00", true},
    };
    for (const Case& c : cases) {
        node(c.typ, c.coeff);
        editor.show();
        for (auto [field, text] : c.typed) editor.text(field) = text;
        ASSERT_TRUE(editor.press_transfer());
        std::vector<uint8_t> want = hex_bytes(c.bytes_after);
        EXPECT_EQ(table_bytes(c.at, static_cast<int>(want.size())), want) << std::hex << c.typ;
        EXPECT_EQ(editor.transfer, c.transfer) << std::hex << c.typ;
    }
    EXPECT_TRUE(reports.reports().empty());
}

// A field that is not wholly a number its bytes can hold is refused naming
// it; the fields before it are not taken either.
TEST_F(CoeffEditorTest, RefusedValuesAreReportedAndNothingIsTaken) {
    struct Case {
        int typ;
        F field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {0x0100, F::VeltorOffset, "40000", "Value out of Range:\nOffset -32768..32767 (dec)"},
        {0x0101, F::VeltorOffset, "-32769", "Value out of Range:\nOffset -32768..32767 (dec)"},
        {0x0200, F::SetNo, "256", "Value out of Range:\nPar.-ID 0..255 (dec)"},
        {0x0900, F::SetNoPT, "-1", "Value out of Range:\nPar.-ID 0..255 (dec)"},
        {0x0101, F::VeltorOffset, "-2x", "Not a number:\nPtOffset: '-2x'"},
        {0x0100, F::VeltorOffset, "1e3", "Not a number:\nPtOffset: '1e3'"},
        {0x0200, F::PX1, "1,5x", "Not a number:\nPressure Multi (X1): '1,5x'"},
        {0x0200, F::PX0, "1.000,5", "Not a number:\nPressure Offset (X0): '1.000,5'"},
        {0x0A00, F::PTOff, "", "Not a number:\nOffset (X0): ''"},
        {0x0A00, F::PTMulti, "0.0 (not init.)", "Not a number:\nMulti (X1): '0.0 (not init.)'"},
        {0x0700, F::LDTyp, "70000", "Value out of Range:\nTyp: '70000' (0..65535)"},
        {0x0700, F::LDTyp, "-1", "Value out of Range:\nTyp: '-1' (0..65535)"},
        {0x0700, F::LDZero, "1e39",
         "Value out of Range:\nZeropoint /LO: '1e39' (single precision)"},
        {0x0700, F::LDEnd, "1e309",
         "Value out of Range:\nEndpoint /HI: '1e309' (single precision)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reports.clear();
        node(c.typ);
        editor.show();
        editor.text(F::INTOffset) = "5"; // taken before the Veltor offset for 0x0101
        editor.text(c.field) = c.text;
        EXPECT_FALSE(editor.press_transfer());
        ASSERT_EQ(reports.reports().size(), 1u);
        EXPECT_EQ(reports.reports()[0].text, c.message);
        EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
        EXPECT_EQ(table_bytes(0, 4), hex_bytes("FF FF FF FF"));
        EXPECT_EQ(editor.node.coeff[2], 0xFF);
        EXPECT_FALSE(editor.transfer);
        EXPECT_FALSE(editor.changed);
    }
}

TEST_F(CoeffEditorTest, ResetErasesTheTypesBytesOnlyAfterOk) {
    NodeRecord& n = node(0x0200, "01 02 03");
    std::memset(n.coeff + 17, 0x11, 10);
    editor.show();
    std::vector<std::string> asked;
    EXPECT_FALSE(editor.press_reset([&](const char* q) {
        asked.push_back(q);
        return false;
    }));
    EXPECT_EQ(table_bytes(0, 1), hex_bytes("01"));
    EXPECT_TRUE(editor.press_reset([&](const char* q) {
        asked.push_back(q);
        return true;
    }));
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Reset ALL Coefficents [0..x] to 0xFF/255?")));
    EXPECT_EQ(table_bytes(0, 17), std::vector<uint8_t>(17, 0xFF));
    EXPECT_EQ(table_bytes(17, 10), std::vector<uint8_t>(10, 0x11));
    EXPECT_TRUE(editor.transfer && editor.changed);
}

TEST_F(CoeffEditorTest, LinearisationAsksOnlyOverSetCoefficientsAndFillsTheLevelFields) {
    int asked = 0;
    auto ok = [&](const char* q) {
        EXPECT_STREQ(q, "(Some) Coefficients already set. Overwrite?");
        ++asked;
        return true;
    };
    node(0x0200);
    editor.show();
    EXPECT_TRUE(editor.may_linearise(ok));
    EXPECT_EQ(asked, 0);
    editor.take_linearisation({});
    EXPECT_EQ(editor.text(F::SetNo), "255"); // a cancelled dialog changes nothing

    node(0x0200, "FF FF FF FF FF FF FF FF FF 41 F0 00 00");
    editor.show();
    editor.text(F::TX0) = "(not init.)"; // the test is on what was shown
    EXPECT_TRUE(editor.may_linearise(ok));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(editor.may_linearise([](const char*) { return false; }));

    editor.take_linearisation({LIN_PRESSURE, 1.5f, 6.0f, 9.0f, 9.0f});
    EXPECT_EQ(editor.text(F::SetNo), "1");
    EXPECT_EQ(editor.text(F::PX0), "1.5");
    EXPECT_EQ(editor.text(F::PX1), "6");
    EXPECT_EQ(editor.text(F::TX0), "(not init.)");
}

} // namespace
