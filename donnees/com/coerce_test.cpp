// Client values converted to column kinds, range faults included.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coerce.h"

namespace {

// Makes a text value through MakeTextValue, so each one is given to FreeValue after use or
// replaced by the conversion.
TypedValue Text(const std::u16string& text) {
    TypedValue v = {};
    MakeTextValue(&v, text.c_str(), uint32_t(text.size()));
    return v;
}
TypedValue Number(double n) {
    TypedValue v = {};
    v.kind = ValueDouble;
    v.number = n;
    return v;
}
// Fills only the column fields that the conversion reads. The default scale of 255 is treated as 0
// decimals.
ResultColumn Column(uint8_t kind, uint8_t precision = 255, uint8_t scale = 255) {
    ResultColumn c = {};
    c.valueKind = kind;
    c.precision = precision;
    c.scale = scale;
    return c;
}

// Checks halves, which go up (-2.5 to -2), values on and just past the limits, and NaN, which no
// numeric kind here accepts.
TEST(CoerceForField, NumbersRoundAndRangesFail) {
    struct Case {
        uint8_t kind;
        double in;
        int ok;
        double out;
    } cases[] = {
        {ValueInteger, 2.5, 1, 3},     {ValueInteger, -2.5, 1, -2},  {ValueByte, 2.5, 1, 3},
        {ValueByte, 256, 0, 0},        {ValueByte, -1, 0, 0},        {ValueLong, 2147483647, 1, 2147483647},
        {ValueByte, 255, 1, 255},      {ValueByte, 254.6, 1, 255},   {ValueByte, 255.1, 0, 0},
        {ValueByte, 0, 1, 0},
        {ValueLong, 2147483647.6, 0, 0}, {ValueLong, NAN, 0, 0},     {ValueInteger, NAN, 0, 0},
        {ValueYesNo, 2, 1, 1},         {ValueCurrency, 1e300, 0, 0}, {ValueCurrency, NAN, 0, 0},
        {ValueSingle, NAN, 0, 0},
    };
    for (const Case& c : cases) {
        TypedValue v = Number(c.in);
        ResultColumn column = Column(c.kind);
        EXPECT_EQ(c.ok, CoerceForField(&v, &column)) << int(c.kind) << " " << c.in;
        // The rows that succeed are all of whole-number kinds, so their result is in `integer`.
        if (c.ok) {
            EXPECT_EQ(c.out, v.integer) << int(c.kind) << " " << c.in;
        }
        // Runs after a failure too, where the conversion has already freed the value and left it
        // null.
        FreeValue(&v);
    }
    // Times 10000 this is -10000.5, and currency rounds halves away from zero.
    TypedValue money = Number(-1.00005);
    ResultColumn currency = Column(ValueCurrency);
    ASSERT_TRUE(CoerceForField(&money, &currency));
    EXPECT_EQ(-10001, money.currency);
    // At scale 4 this needs 1e24, more than the 64 bits kept for the digits.
    TypedValue big = Number(1e20);
    ResultColumn decimal = Column(ValueDecimal, 18, 4);
    EXPECT_FALSE(CoerceForField(&big, &decimal));
    // 12.345 at scale 4 is 123450; the sign is stored apart from the digits.
    TypedValue small = Number(-12.345);
    ASSERT_TRUE(CoerceForField(&small, &decimal));
    EXPECT_EQ(123450u, small.decimal[0]);
    EXPECT_EQ(1, small.decimalSign);
    EXPECT_EQ(4, small.decimalScale);
}

// "Faux" passes because its first letter is F, whereas "vrai" starts with neither T nor F and
// fails as a number. The comma counts as a decimal point, and anything after the number refuses
// it.
TEST(CoerceForField, TextsFollowTheNumberGrammar) {
    struct Case {
        std::u16string text;
        uint8_t kind;
        int ok;
        double out;
    } cases[] = {
        {u"true", ValueYesNo, 1, 1},   {u"Faux", ValueYesNo, 1, 0},    {u"vrai", ValueYesNo, 0, 0},
        {u"12,5", ValueDouble, 1, 12.5}, {u" 12.5 ", ValueDouble, 1, 12.5}, {u"12,5 kg", ValueDouble, 0, 0},
        {u"inf", ValueDouble, 0, 0},   {u"nan", ValueDouble, 0, 0},    {u"0x1A", ValueLong, 0, 0},
        {u"", ValueDouble, 0, 0},      {u"1e3", ValueDouble, 1, 1000}, {u"1e", ValueDouble, 0, 0},
        {u"1e999", ValueDouble, 0, 0}, {u"-.5", ValueDouble, 1, -0.5},
    };
    for (const Case& c : cases) {
        TypedValue v = Text(c.text);
        ResultColumn column = Column(c.kind);
        EXPECT_EQ(c.ok, CoerceForField(&v, &column)) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            // A yes/no result is stored in `integer`, a double in `number`.
            double got = c.kind == ValueYesNo ? double(v.integer) : v.number;
            EXPECT_EQ(c.out, got);
        }
        FreeValue(&v);
    }
}

// Both spellings must give the same bytes.
TEST(CoerceForField, GuidTextsWithOrWithoutBracesAndHyphens) {
    ResultColumn guid = Column(ValueGuid);
    for (const char16_t* text : {u"{00112233-4455-6677-8899-AABBCCDDEEFF}", u"00112233445566778899aabbccddeeff"}) {
        TypedValue v = Text(text);
        ASSERT_TRUE(CoerceForField(&v, &guid));
        // The first group, 00112233, is stored in reverse, so its last pair comes first. The bytes
        // from 8 on keep the order of the text.
        EXPECT_EQ(0x33, v.guid[0]);
        EXPECT_EQ(0x00, v.guid[3]);
        EXPECT_EQ(0x55, v.guid[4]);
        EXPECT_EQ(0x88, v.guid[8]);
    }
    // 31 digits, so the last pair is incomplete.
    TypedValue shortText = Text(u"0011223344556677889AABBCCDDEEFF");
    EXPECT_FALSE(CoerceForField(&shortText, &guid));
    // Only a text can become a GUID.
    TypedValue number = Number(1);
    EXPECT_FALSE(CoerceForField(&number, &guid));
}

}  // namespace
