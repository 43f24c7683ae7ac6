/*
 * Runs tables of inputs and expected results through the value conversions, comparison and
 * copying, the column type mapping and the growable buffer. Small helpers build numbers and texts
 * and turn a value into a narrow string for comparing. Numbers own nothing, so the tests overwrite
 * them freely, while each text or binary is freed before its variable is reused or goes out of
 * scope. The range limits, NaN and empty payloads are exercised beside the ordinary values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "typed_value.h"

namespace {

// Fills the payload member that the kind reads: currency scaled by 10000, kinds up to long as an
// integer, the rest as a double. It therefore suits single, double and date, but not text, binary,
// GUID or decimal.
TypedValue Number(uint8_t kind, double x) {
    TypedValue v{};
    v.kind = kind;
    if (kind == ValueCurrency) v.currency = static_cast<int64_t>(x * 10000);
    else if (kind <= ValueLong) v.integer = static_cast<int32_t>(x);
    else v.number = x;
    return v;
}

// The caller owns the returned text and must free it.
TypedValue Text(const std::u16string& s) {
    TypedValue v;
    EXPECT_TRUE(MakeTextValue(&v, s.data(), static_cast<uint32_t>(s.size())));
    return v;
}

// Checks the NUL after the last character before narrowing each character to a char, so it suits
// plain ASCII results. Only the temporary text is freed; the argument stays the caller's.
std::string AsText(const TypedValue& v) {
    TypedValue t;
    EXPECT_TRUE(ValueToText(&v, &t));
    EXPECT_EQ(t.kind, ValueText);
    EXPECT_EQ(t.text.chars[t.text.length], 0);
    std::string s(t.text.chars, t.text.chars + t.text.length);
    FreeValue(&t);
    return s;
}

}  // namespace

TEST(ValueToText, TableOfKinds) {
    TypedValue yes{}; yes.kind = ValueYesNo; yes.integer = 1;
    TypedValue no{}; no.kind = ValueYesNo;
    TypedValue guid{}; guid.kind = ValueGuid;
    // In storage order: the first four, next two and following two bytes are reversed in the
    // expected string.
    const uint8_t g[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    memcpy(guid.guid, g, 16);
    // The one amount whose negation does not fit in an int64.
    TypedValue currencyMin{}; currencyMin.kind = ValueCurrency; currencyMin.currency = INT64_MIN;
    // 12345 with two digits after the point and the sign set stands for -123.45.
    TypedValue decimal{}; decimal.kind = ValueDecimal; decimal.decimalScale = 2; decimal.decimal[0] = 12345;
    decimal.decimalSign = 1;
    TypedValue binary; MakeBinaryValue(&binary, g, 3);
    TypedValue null{};
    struct Case { TypedValue value; const char* expected; } cases[] = {
            {yes, "-1"}, {no, "0"},
            {Number(ValueByte, 200), "200"}, {Number(ValueInteger, -32768), "-32768"},
            {Number(ValueLong, 2147483647), "2147483647"},
            {Number(ValueCurrency, 0), "0"}, {Number(ValueCurrency, -1.5), "-1.5"},
            {Number(ValueCurrency, 12.5), "12.5"}, {Number(ValueCurrency, 12), "12"},
            {Number(ValueCurrency, 0.0001), "0.0001"},
            {currencyMin, "-922337203685477.5808"},
            {Number(ValueSingle, static_cast<float>(0.1)), "0.1"},
            {Number(ValueDouble, 0.1), "0.1"}, {Number(ValueDouble, 1e20), "1e+20"},
            {Number(ValueDouble, 1.0 / 3), "0.333333333333333"},
            {Number(ValueDate, 44196.5), "31.12.2020 12:00:00"},
            {Number(ValueDate, 44196), "31.12.2020"},
            {Number(ValueDate, -1.25), "29.12.1899 06:00:00"},
            {guid, "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
            {decimal, "-123.45"},
            {null, ""}, {binary, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AsText(c.value), c.expected) << int(c.value.kind);
    // The table holds a plain copy that shares this buffer, so it is freed once, after the loop.
    FreeValue(&binary);
}

TEST(ConvertValue, TableOfConversions) {
    TypedValue v = Text(u"12");
    ASSERT_TRUE(ConvertValue(&v, ValueLong));
    EXPECT_EQ(v.kind, ValueText);  // a text stays a text for a numeric target
    ASSERT_TRUE(ConvertValue(&v, ValueText));
    FreeValue(&v);

    // The text was freed above, so v can be overwritten from here on without a leak.
    v = Number(ValueDouble, 2.7);
    ConvertValue(&v, ValueLong);
    EXPECT_EQ(v.kind, ValueLong);
    EXPECT_EQ(v.integer, 2);
    v = Number(ValueDouble, -2.7);
    ConvertValue(&v, ValueInteger);
    EXPECT_EQ(v.integer, -2);
    // Half of the smallest currency step, on both sides of zero: -0.5 rounds to -1 and 0.5 to 1.
    v = Number(ValueDouble, -0.00005);
    ConvertValue(&v, ValueCurrency);
    EXPECT_EQ(v.currency, -1);
    v = Number(ValueDouble, 0.00005);
    ConvertValue(&v, ValueCurrency);
    EXPECT_EQ(v.currency, 1);
    // NaN differs from 0, so it converts to Yes.
    v = Number(ValueDouble, NAN);
    ConvertValue(&v, ValueYesNo);
    EXPECT_EQ(v.integer, 1);
    v = Number(ValueDouble, 0);
    ConvertValue(&v, ValueYesNo);
    EXPECT_EQ(v.integer, 0);
    // A number outside the target's range, or no number, stays as it was.
    struct Unchanged {
        double x;
        uint8_t target;
    } unchanged[] = {{1e300, ValueLong},       {2147483648.0, ValueLong}, {-2147483649.0, ValueLong},
                     {32768, ValueInteger},     {-1, ValueByte},           {256, ValueByte},
                     {NAN, ValueLong},          {1e15, ValueCurrency},     {NAN, ValueCurrency},
                     {-INFINITY, ValueInteger}};
    // The call reports success even though nothing was converted, so the kind is what shows the
    // refusal. For currency, 1e15 scales to 1e19, beyond the int64 limit of about 9.22e18.
    for (const Unchanged& u : unchanged) {
        v = Number(ValueDouble, u.x);
        EXPECT_TRUE(ConvertValue(&v, u.target));
        EXPECT_EQ(v.kind, ValueDouble) << u.x << " to " << (int)u.target;
    }
    // The fraction is cut off before the range is tested, so this still fits.
    v = Number(ValueDouble, 2147483647.9);
    ConvertValue(&v, ValueLong);
    EXPECT_EQ(v.kind, ValueLong);
    EXPECT_EQ(v.integer, 2147483647);
    // There is no conversion to decimal, so the long is kept.
    v = Number(ValueLong, 5);
    ConvertValue(&v, ValueDecimal);
    EXPECT_EQ(v.kind, ValueLong);
    v = Number(ValueCurrency, 3.25);
    ConvertValue(&v, ValueText);
    EXPECT_EQ(v.kind, ValueText);
    EXPECT_EQ(std::u16string(v.text.chars), u"3.25");
    FreeValue(&v);
    TypedValue null{};
    ConvertValue(&null, ValueText);
    EXPECT_EQ(null.kind, ValueNull);
}

TEST(ValueToDouble, ReadsTheLeadingNumberOfAText) {
    // Covers blanks, signs, a missing integer part and unfinished exponents, along with forms that
    // strtod alone would accept, such as "inf" and "0x10", which must give 0.
    struct Case { std::u16string text; double expected; } cases[] = {
            {u"12", 12}, {u"  -3.5e2xyz", -350}, {u"+.25", 0.25}, {u"7e", 7}, {u"7e+", 7},
            {u"abc", 0}, {u".", 0}, {u"", 0}, {u"0x10", 0}, {u"inf", 0}, {u"1\u00E92", 1},
            {u"\u00A0" u"5", 5},  // characters above 127 read as blanks
    };
    for (const Case& c : cases) {
        TypedValue v = Text(c.text);
        EXPECT_EQ(ValueToDouble(&v), c.expected) << std::string(c.text.begin(), c.text.end());
        FreeValue(&v);
    }
    TypedValue yes{}; yes.kind = ValueYesNo; yes.integer = 1;
    EXPECT_EQ(NumberToDouble(&yes), -1.0);
}

TEST(CompareValues, TableOfPairs) {
    // By character code "abc" would sort after "ABD"; the expected -1 shows that letter case does
    // not decide before the letters themselves.
    TypedValue a = Text(u"abc"), b = Text(u"ABD"), n12 = Text(u"12");
    TypedValue g1{}, g2{};
    g1.kind = g2.kind = ValueGuid;
    // Only the last byte differs, so the comparison has to reach the end of the GUID.
    g2.guid[15] = 1;
    TypedValue b1, b2, b3;
    const uint8_t bytes[] = {1, 2, 3};
    MakeBinaryValue(&b1, bytes, 2);
    MakeBinaryValue(&b2, bytes, 3);
    // Shorter than b2 but greater in its second byte, which must outweigh the length.
    const uint8_t other[] = {1, 3};
    MakeBinaryValue(&b3, other, 2);
    EXPECT_EQ(CompareValues(&a, &b), -1);
    EXPECT_EQ(CompareValues(&g1, &g2), -1);
    EXPECT_EQ(CompareValues(&b1, &b2), -1);
    EXPECT_EQ(CompareValues(&b3, &b2), 1);
    TypedValue i5 = Number(ValueByte, 5), i7 = Number(ValueLong, 7), d6 = Number(ValueDouble, 6.5);
    EXPECT_EQ(CompareValues(&i5, &i7), -1);
    EXPECT_EQ(CompareValues(&d6, &i7), -1);
    EXPECT_EQ(CompareValues(&n12, &i7), 1);  // a text against a number compares its reading
    // The printed form of g1, since a GUID meets a text as text.
    TypedValue g1text = Text(u"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(CompareValues(&g1, &g1text), 0);
    // The GUIDs and numbers own no buffer and are left out.
    for (TypedValue* v : {&a, &b, &n12, &b1, &b2, &b3, &g1text}) FreeValue(v);
}

TEST(CopyValue, DuplicatesPayloadsAndKeepsTheTerminator) {
    TypedValue text = Text(u"Memo"), copy;
    ASSERT_TRUE(CopyValue(&copy, &text));
    // Both values are freed below, so a shared buffer would be freed twice.
    EXPECT_NE(copy.text.chars, text.text.chars);
    EXPECT_EQ(std::u16string(copy.text.chars), u"Memo");
    FreeValue(&text);
    FreeValue(&copy);
    // Freeing resets the kind, which lets copy be reused as a destination below.
    EXPECT_EQ(copy.kind, ValueNull);
    // A null pointer is accepted with length 0, and both the value and its copy still get a buffer
    // of their own.
    TypedValue empty;
    ASSERT_TRUE(MakeBinaryValue(&empty, nullptr, 0));
    ASSERT_TRUE(CopyValue(&copy, &empty));
    EXPECT_NE(copy.binary.bytes, nullptr);
    FreeValue(&empty);
    FreeValue(&copy);
    TypedValue latin;
    ASSERT_TRUE(TextValueFromAnsi(&latin, "\xE9t\xE9"));
    EXPECT_EQ(std::u16string(latin.text.chars), u"été");
    FreeValue(&latin);
}

TEST(ValueTypeForColumnType, MapsEveryJetType) {
    // Indexed by column type: 11 and 12 join 9 and 10 as binary and text, while 0, 13 and 14 have
    // no value type.
    const uint8_t expected[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 10, 0, 0, 11, 12};
    for (int t = 0; t <= 16; ++t) EXPECT_EQ(ValueTypeForColumnType(static_cast<uint8_t>(t)), expected[t]) << t;
    EXPECT_EQ(ValueTypeForColumnType(200), ValueNull);
}

TEST(Buffer, GrowsFrom512ByDoublingAndAppendsAnsiAsUtf16) {
    // The buffer must start zeroed: realloc of a null pointer then acts as the first allocation.
    Buffer buffer{};
    uint8_t byte = 7;
    ASSERT_TRUE(BufferAppend(&buffer, &byte, 1));
    EXPECT_EQ(buffer.capacity, 512u);
    uint8_t block[600] = {};
    // 601 bytes no longer fit in 512, and a single doubling is enough.
    ASSERT_TRUE(BufferAppend(&buffer, block, 600));
    EXPECT_EQ(buffer.capacity, 1024u);
    EXPECT_EQ(buffer.length, 601u);
    // Two characters add four bytes, taking the length from 601 to 605. The low byte of each unit
    // comes first, and 0xE9 keeps a zero high byte.
    ASSERT_TRUE(BufferAppendText(&buffer, "A\xE9"));
    EXPECT_EQ(buffer.length, 605u);
    EXPECT_EQ(buffer.data[601], 'A');
    EXPECT_EQ(buffer.data[603], 0xE9);
    EXPECT_EQ(buffer.data[604], 0);
    BufferFree(&buffer);
}
