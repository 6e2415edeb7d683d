// The level sensor's two lines from two reference points each.

#include "operator/calibration/level_linearisation.h"
#include "support/test_support.h"

using namespace selvane;
using namespace selvane::test;
using L = LinField;

namespace {

class LinearisationTest : public VirtualTimeTest {
  protected:
    LinResult calc(std::vector<std::pair<L, const char*>> texts) {
        lin.activate();
        for (auto [field, text] : texts) lin.text(field) = text;
        accepted = lin.calculate();
        return lin.result;
    }
    std::vector<std::string> report_texts() {
        std::vector<std::string> texts;
        for (auto& r : reports.reports()) texts.push_back(r.text);
        return texts;
    }

    LevelLinearisation lin;
    bool accepted = false; // what the last calc's "Calc. and OK" returned
};

const std::vector<std::pair<L, const char*>> PRESSURE = {
    {L::MwADP0, "200000,400000"}, {L::Druck0, " 0,5 "}, {L::Luft0, "1.0"},
    {L::MwADP1, "300000,400000"}, {L::Druck1, "2.0"},   {L::Luft1, "1.0"},
};
const std::vector<std::pair<L, const char*>> TEMPERATURE = {
    {L::MwADT0, "20000"}, {L::Temp0, "10"}, {L::MwADT1, "30000"}, {L::Temp1, "30"}};

template <typename T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(LinearisationTest, BothLinesPassThroughTheirPointsInEitherOrder) {
    LinResult r = calc(PRESSURE + TEMPERATURE);
    EXPECT_EQ(r.lin_flags, LIN_PRESSURE | LIN_TEMPERATURE);
    EXPECT_FLOAT_EQ(r.PX1, 6.0f);
    EXPECT_FLOAT_EQ(r.PX0, 1.5f);
    EXPECT_FLOAT_EQ(r.TX1, 0.002f);
    EXPECT_FLOAT_EQ(r.TX0, 30.0f);

    r = calc({{L::MwADP0, "300000,400000"},
              {L::Druck0, "2.0"},
              {L::Luft0, "1.0"},
              {L::MwADP1, "200000,400000"},
              {L::Druck1, "0.5"},
              {L::Luft1, "1.0"},
              {L::MwADT0, "30000"},
              {L::Temp0, "30"},
              {L::MwADT1, "20000"},
              {L::Temp1, "10"}});
    EXPECT_EQ(r.lin_flags, LIN_PRESSURE | LIN_TEMPERATURE);
    EXPECT_FLOAT_EQ(r.PX1, 6.0f);
    EXPECT_FLOAT_EQ(r.PX0, 1.5f);
    EXPECT_FLOAT_EQ(r.TX0, 30.0f);
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(LinearisationTest, PointsNotGivenSkipTheirLineQuietly) {
    struct Case {
        const char* what;
        std::vector<std::pair<L, const char*>> texts;
        int flags;
    };
    const Case cases[] = {
        {"all empty", {}, 0},
        {"a pair without a comma",
         TEMPERATURE + std::vector<std::pair<L, const char*>>{{L::MwADP0, "200000"},
                                                              {L::MwADP1, "300000,400000"},
                                                              {L::Druck1, "2"}},
         LIN_TEMPERATURE},
        {"second count only above ten thousand, air left out",
         {{L::MwADP0, "200000,400000"},
          {L::Druck0, "0"},
          {L::MwADP1, "50000,400000"},
          {L::Druck1, "2"}},
         LIN_PRESSURE},
        {"second count at ten thousand",
         {{L::MwADP0, "200000,400000"}, {L::MwADP1, "10000,400000"}, {L::Druck1, "2"}},
         0},
        {"first count at a hundred thousand",
         {{L::MwADP0, "100000,400000"}, {L::MwADP1, "300000,400000"}, {L::Druck1, "2"}},
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calc(c.texts).lin_flags, c.flags) << c.what;
        EXPECT_TRUE(accepted) << c.what;
    }
    EXPECT_TRUE(reports.reports().empty());
}

// A refusal computes nothing, so the dialog can stay open for a correction.
TEST_F(LinearisationTest, ARefusalIsReportedAndComputesNothing) {
    using Texts = std::vector<std::pair<L, const char*>>;
    struct Case {
        Texts texts;
        const char* message;
    };
    const Case cases[] = {
        {{{L::Druck1, "0.6"}}, "Druckdifferenz in Bar zu klein!"},
        {{{L::MwADP1, "230000,400000"}}, "Druck Differenz Messwerte A/D zu klein!"},
        {{{L::Temp1, "10.5"}}, "Temperaturdifferenz in °C zu klein!"},
        {{{L::MwADT1, "20500"}}, "Temperatur Differenz Messwerte A/D zu klein!"},
        {{{L::MwADP0, "200000;400000"}},
         "Not a number:\nDruck Punkt1: Messwert-Paar A/D: '200000;400000'"},
        {{{L::MwADP1, "300000,4,5"}},
         "Not a number:\nDruck Punkt2: Messwert-Paar A/D: '300000,4,5'"},
        {{{L::Luft1, "1,0 bar"}}, "Not a number:\nDruck Punkt2: Luftdruck (bar): '1,0 bar'"},
        {{{L::Temp0, "10x"}}, "Not a number:\nTemperatur Punkt1: Temperatur (°C): '10x'"},
        // A value the line needs is missing: left empty, or its initial text.
        {{{L::Druck0, "DruckBar0"}}, "Not a number:\nDruck Punkt1: Wasserdruck (bar): 'DruckBar0'"},
        {{{L::Temp1, ""}}, "Not a number:\nTemperatur Punkt2: Temperatur (°C): ''"},
        // Coefficients a single-precision field cannot hold.
        {{{L::Druck1, "1e308"}, {L::Luft1, "1e308"}},
         "Calculated px1 = inf out of Range:\nsingle precision -3.40282e+38..3.40282e+38"},
        {{{L::Temp1, "1e39"}},
         "Calculated tx0 = 2e+39 out of Range:\nsingle precision -3.40282e+38..3.40282e+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        reports.clear();
        EXPECT_EQ(calc(PRESSURE + TEMPERATURE + c.texts).lin_flags, 0);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(report_texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(LinearisationTest, EachUseEmptiesTheCountsAndKeepsTheReferenceValues) {
    EXPECT_EQ(LevelLinearisation::caption(0x0457), "Linearisation 'Flumo V1.0' Adr.: [0457]");
    calc(PRESSURE + TEMPERATURE);
    lin.activate();
    EXPECT_EQ(lin.result.lin_flags, 0);
    EXPECT_EQ(lin.text(L::MwADP0), "");
    EXPECT_EQ(lin.text(L::MwADT1), "");
    EXPECT_EQ(lin.text(L::Druck1), "2.0");
    EXPECT_EQ(lin.text(L::Temp1), "30");
}

} // namespace
