// What a typed text reads as: accepted only when it is wholly one number the
// field's type can hold.

#include "operator/typed_number.h"

#include <gtest/gtest.h>

#include <climits>

using namespace selvane;

namespace {

constexpr TypedStatus OK = TypedStatus::Number;
constexpr TypedStatus NOT = TypedStatus::NotANumber;
constexpr TypedStatus RANGE = TypedStatus::OutOfRange;

enum class Kind { Int, Hex, Real, RealPair, Float };

struct Case {
    Kind kind;
    const char* text;
    TypedStatus status;
    double value = 0; // when accepted
};

Typed<double> read(Kind kind, const char* text) {
    auto as_double = [](auto t) { return Typed<double>{t.status, static_cast<double>(t.value)}; };
    switch (kind) {
    case Kind::Int: return as_double(typed_int(text));
    case Kind::Hex: return as_double(typed_hex(text));
    case Kind::Real: return typed_real(text);
    case Kind::RealPair: return typed_real(text, DecimalComma::Separator);
    case Kind::Float: return as_double(typed_float(text));
    }
    return {};
}

TEST(TypedNumber, OnlyAWholeNumberIsANumber) {
    using K = Kind;
    const Case cases[] = {
        // Accepted, blanks around the number allowed.
        {K::Int, "42", OK, 42},
        {K::Int, " -17\t", OK, -17},
        {K::Int, "+5", OK, 5},
        {K::Hex, " 0x1f ", OK, 31},
        {K::Hex, "FFFF", OK, 0xFFFF},
        {K::Real, "1,5", OK, 1.5}, // a decimal comma in a field of one number
        {K::Real, " -1.5e3 ", OK, -1500},
        {K::Real, ".25", OK, 0.25},
        {K::Real, "5.", OK, 5},
        {K::Real, "1,5E+3", OK, 1500},
        {K::Float, "3.4e38", OK, static_cast<double>(3.4e38f)},
        {K::Float, "-0", OK, 0},
        // Refused: more or less than one number.
        {K::Int, "", NOT},
        {K::Int, "  ", NOT},
        {K::Int, "1,5", NOT},
        {K::Int, "1.5", NOT},
        {K::Int, "1e3", NOT}, // no exponent in an integer field
        {K::Int, "12a", NOT},
        {K::Int, "- 5", NOT},
        {K::Int, "0x10", NOT},
        {K::Hex, "1Z3", NOT},
        {K::Hex, "0x", NOT},
        {K::Hex, "12 4", NOT},
        {K::Real, "600000,4000000", OK, 600000.4}, // read as one number, not cut at the comma
        {K::Real, "1.000,5", NOT},
        {K::Real, "nan", NOT},
        {K::Real, "inf", NOT},
        {K::Real, "7e", NOT},
        {K::Real, "-.", NOT},
        {K::Real, "e5", NOT},
        {K::Real, "20x", NOT},
        {K::RealPair, "1,5", NOT}, // where the comma separates two numbers
        // Refused: numbers the type cannot hold.
        {K::Int, "99999999999999999999", RANGE},
        {K::Hex, "-FFFFFFFFFFFFFFFFF", RANGE},
        {K::Real, "1e309", RANGE},
        {K::Real, "1e-400", RANGE},
        {K::Float, "1e39", RANGE},
        {K::Float, "-1e-50", RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Typed<double> got = read(c.kind, c.text);
        EXPECT_EQ(got.status, c.status);
        if (c.status == OK) {
            EXPECT_DOUBLE_EQ(got.value, c.value);
        }
    }
    // Beyond a long, the nearest end by sign: every range check refuses it.
    EXPECT_EQ(typed_int("-99999999999999999999").value, LONG_MIN);
    EXPECT_EQ(typed_int(std::to_string(LONG_MIN)).value, LONG_MIN);
}

TEST(TypedNumber, ASetPointBeginsLikeANumberOrLeavesItsCalculatorOut) {
    for (const char* text : {"20", " 20", "-x", ",5", ".5", "+"})
        EXPECT_TRUE(begins_like_number(text)) << text;
    for (const char* text : {"", " ", "x", "PT Soll", "e5"})
        EXPECT_FALSE(begins_like_number(text)) << text;
}

} // namespace
