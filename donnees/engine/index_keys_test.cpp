/*
 * Checks index keys at three levels: exact bytes for chosen values, byte order against numeric
 * order for random values, and the maintenance verdict on whole databases. The first two levels
 * build keys through a table with a single column, or call the text encoder directly, and need no
 * file. The last level opens a copy of a fixture and databases built in the test, then asks
 * CanMaintainIndex for its verdict, which rests on finding the computed keys in the stored index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "index_keys.h"
#include "table_definition.h"
#include "typed_value.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A one-column table with one index over it.
struct OneColumnIndex {
    ColumnDefinition column{};
    TableDefinition table{};
    IndexDefinition index{};
    OneColumnIndex(uint8_t type, uint8_t order) {
        column.type = type;
        table.columnCount = 1;
        // Points at the member beside it, so an object of this type must not be copied or moved:
        // the copy's table would still refer to the column of the first object.
        table.columns = &column;
        index.keyColumnCount = 1;
        index.keyColumns[0] = 0;
        index.orders[0] = order;
    }
    // The key, or an empty vector when none can be built.
    Bytes Key(const TypedValue& value, uint32_t rowId = 0) {
        Buffer buffer{};
        Bytes out;
        // A key that was built is never empty, since it ends with the four bytes of the row id; an
        // empty result can therefore stand for refusal.
        if (RowIndexKey(&table, &index, &value, rowId, &buffer)) out.assign(buffer.data, buffer.data + buffer.length);
        BufferFree(&buffer);
        return out;
    }
};

// The kind is passed apart from the number because Yes/No, Byte, Integer and Long all keep their
// value in the same field.
TypedValue Integer(uint8_t kind, int32_t v) {
    TypedValue value{};
    value.kind = kind;
    value.integer = v;
    return value;
}

TypedValue Number(uint8_t kind, double v) {
    TypedValue value{};
    value.kind = kind;
    value.number = v;
    return value;
}

// The amount is in ten-thousandths, so 10000 stands for 1.0000 and gives the bytes 27 10 at the
// end of its key.
TypedValue Currency(int64_t amount) {
    TypedValue value{};
    value.kind = ValueCurrency;
    value.currency = amount;
    return value;
}

// Gives only the text part, without flag byte or row id. Even an empty text yields 01 00, so an
// empty result means that the text was refused.
Bytes TextKey(const std::u16string& text) {
    Buffer buffer{};
    Bytes out;
    if (TextIndexKey(text.data(), (uint32_t)text.size(), &buffer)) out.assign(buffer.data, buffer.data + buffer.length);
    BufferFree(&buffer);
    return out;
}

// A default TypedValue serves as null here. It gives a lone flag for Integer, but the same bytes
// as false for Yes/No. The descending rows show the complement: Integer 1 changes from 80 01 to 7F
// FE, and its flag from 7F to 80.
TEST(IndexKeys, NumbersNullsAndYesNoGiveTheStoredBytes) {
    struct Case {
        uint8_t type, order;
        TypedValue value;
        Bytes key;  // without the row id
    } cases[] = {
            {JetInteger, 1, Integer(ValueInteger, 1), {0x7F, 0x80, 0x01}},
            {JetInteger, 1, Integer(ValueInteger, -1), {0x7F, 0x7F, 0xFF}},
            {JetInteger, 1, TypedValue{}, {0x00}},
            {JetInteger, 0, Integer(ValueInteger, 1), {0x80, 0x7F, 0xFE}},
            {JetInteger, 0, TypedValue{}, {0xFF}},
            {JetBoolean, 1, Integer(ValueYesNo, 1), {0x7F, 0x00}},
            {JetBoolean, 1, Integer(ValueYesNo, 0), {0x7F, 0xFF}},
            {JetBoolean, 1, TypedValue{}, {0x7F, 0xFF}},
            {JetLong, 1, Integer(ValueLong, 1), {0x7F, 0x80, 0x00, 0x00, 0x01}},
            {JetByte, 1, Integer(ValueByte, 200), {0x7F, 200}},
            {JetDouble, 1, Number(ValueDouble, 1.0), {0x7F, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
            {JetDouble, 1, Number(ValueDouble, -1.0), {0x7F, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            {JetCurrency, 1, Currency(10000), {0x7F, 0x80, 0, 0, 0, 0, 0, 0x27, 0x10}},
    };
    for (Case& c : cases) {
        OneColumnIndex x(c.type, c.order);
        Bytes expected = c.key;
        // The four bytes of the row id differ from one another, so a wrong byte order would show.
        expected.insert(expected.end(), {0x00, 0x01, 0x02, 0x03});
        EXPECT_EQ(x.Key(c.value, 0x00010203), expected) << (int)c.type << " order " << (int)c.order;
    }
}

TEST(IndexKeys, GuidKeyPutsItsFieldsBigEndianBetweenMarkers) {
    OneColumnIndex x(JetGuid, 1);
    TypedValue guid{};
    guid.kind = ValueGuid;
    // Sixteen distinct bytes, so each one can be followed to its place: the first four come out as
    // 4 3 2 1, the next pairs as 6 5 and 8 7, and the last eight unchanged.
    for (int i = 0; i < 16; ++i) guid.guid[i] = (uint8_t)(i + 1);
    Bytes expected = {0x7F, 4, 3, 2, 1, 6, 5, 8, 7, 0x09, 9, 10, 11, 12, 13, 14, 15, 16, 0x08, 0, 0, 0, 0};
    EXPECT_EQ(x.Key(guid), expected);
}

// Covers each part of a text key: the dropped trailing space, equal keys for both cases of a
// letter, accents after a default one, characters with two primaries, and ignorable records. In
// "a'b" the apostrophe follows one accent, so its position is 4 * 1 + 7 = 0x0B; in "-a" nothing
// precedes the hyphen and it is 0x07.
TEST(IndexKeys, TextKeysFollowTheSortWeights) {
    struct Case {
        std::u16string text;
        Bytes key;
    } cases[] = {
            {u"ab ", {0x4A, 0x4C, 0x01, 0x00}},
            {u"\u00e9", {0x51, 0x01, 0x0E, 0x00}},
            {u"\u00c9", {0x51, 0x01, 0x0E, 0x00}},
            {u"A\u00e0", {0x4A, 0x4A, 0x01, 0x02, 0x0F, 0x00}},
            {u"\u00c6", {0x4A, 0x51, 0x01, 0x00}},
            {u"\u00e6\u00e9", {0x4A, 0x51, 0x51, 0x01, 0x02, 0x02, 0x0E, 0x00}},
            {u"\u0101", {0x4A, 0x01, 0x17, 0x00}},
            {u"\u00df", {0x6B, 0x6B, 0x01, 0x00}},
            {u"Z9 !", {0x78, 0x48, 0x07, 0x09, 0x01, 0x00}},
            {u"", {0x01, 0x00}},
            {u"a'b", {0x4A, 0x4C, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0x80, 0x00}},
            {u"-a", {0x4A, 0x01, 0x01, 0x01, 0x01, 0x80, 0x07, 0x06, 0x82, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextKey(c.text), c.key) << std::string(c.text.begin(), c.text.end());
}

TEST(IndexKeys, TextsWithoutGivenWeightsHaveNoKey) {
    // Each text fails for its own reason. Some characters lie inside the table without a weight,
    // U+0250 and U+001F lie just outside it, U+00C6 followed by a hyphen puts an ignorable after a
    // character with two primaries, and 256 letters exceed the limit by one.
    const std::u16string refused[] = {
            u"a\u0080", u"/", u"\u00e7", u"a\u00ad", u"\u0166", u"\u0250", u"\u001f", u"\u00c6-",
            std::u16string(256, u'a'),
    };
    for (const std::u16string& text : refused) EXPECT_TRUE(TextKey(text).empty()) << text.size();
    // Trailing spaces do not count towards the limit of 255.
    EXPECT_FALSE(TextKey(std::u16string(255, u'a') + u"   ").empty());
    OneColumnIndex descending(JetText, 0);
    TypedValue text{};
    ASSERT_TRUE(MakeTextValue(&text, u"ab", 2));
    EXPECT_TRUE(descending.Key(text).empty());
    FreeValue(&text);
    for (uint8_t type : {JetBinary, JetOle, JetMemo, JetNumeric}) {
        OneColumnIndex x(type, 1);
        // Must not be null: a null gets its flag and row id whatever the column type, and the key
        // would not be empty.
        TypedValue value = Integer(ValueLong, 1);
        EXPECT_TRUE(x.Key(value).empty()) << (int)type;
    }
}

TEST(IndexKeys, SortWeightTableHoldsOnlyTheGivenRows) {
    int normal = 0, ignorable = 0;
    // Counting over the whole table also catches a row that was added by mistake, which tests of
    // single characters would miss.
    for (int i = 0; i < SortWeightRows; ++i) {
        if (SortWeightTable[i].kind == SortNormal) ++normal;
        if (SortWeightTable[i].kind == SortIgnorable) ++ignorable;
    }
    // Space, !, ten digits, 52 letters, 11 accented or doubled letters and the sign x.
    EXPECT_EQ(normal, 2 + 10 + 52 + 12);
    EXPECT_EQ(ignorable, 2);
    EXPECT_EQ(SortWeightTable[0xAD - 0x20].kind, SortCannot);
}

// Key order of random numbers against their numeric order, both directions.
template <typename Make>
void ExpectKeyOrderFollowsNumbers(uint8_t type, const std::vector<double>& numbers, Make make) {
    for (uint8_t order : {(uint8_t)1, (uint8_t)0}) {
        OneColumnIndex x(type, order);
        // Compares neighbours only. The numbers are not sorted, so the pairs run both up and down.
        for (size_t i = 0; i + 1 < numbers.size(); ++i) {
            double a = numbers[i], b = numbers[i + 1];
            Bytes ka = x.Key(make(a)), kb = x.Key(make(b));
            ASSERT_FALSE(ka.empty());
            // Drops the row id, leaving the flag and the encoded value to be compared.
            ka.resize(ka.size() - 4);
            kb.resize(kb.size() - 4);
            // Equal numbers must give equal keys, so the expected result has three outcomes, and a
            // descending index turns the sign round.
            int expected = a < b ? -1 : (a > b ? 1 : 0);
            if (order != 1) expected = -expected;
            // Vectors of uint8_t compare byte by byte as unsigned numbers, with a shorter prefix
            // first.
            int got = ka < kb ? -1 : (kb < ka ? 1 : 0);
            ASSERT_EQ(got, expected) << (int)type << " " << a << " " << b;
        }
    }
}

TEST(IndexKeys, KeyByteOrderFollowsNumericOrder) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(13);
    auto draw = [&](auto distribution, int count) {
        std::vector<double> v;
        for (int i = 0; i < count; ++i) v.push_back((double)distribution(random));
        // Zero is added by hand, since random draws over a wide range would seldom hit the border
        // between negative and positive.
        v.push_back(0);
        return v;
    };
    ExpectKeyOrderFollowsNumbers(JetInteger, draw(std::uniform_int_distribution<int>(-32768, 32767), 2000),
                                 [](double v) { return Integer(ValueInteger, (int32_t)v); });
    ExpectKeyOrderFollowsNumbers(JetLong, draw(std::uniform_int_distribution<int32_t>(INT32_MIN, INT32_MAX), 2000),
                                 [](double v) { return Integer(ValueLong, (int32_t)v); });
    // Kept as int64_t and compared apart from the helper above, which takes doubles: a double has
    // 53 significant bits and could not hold every amount exactly.
    std::vector<int64_t> amounts;
    std::uniform_int_distribution<int64_t> any(INT64_MIN, INT64_MAX);
    for (int i = 0; i < 2000; ++i) amounts.push_back(any(random));
    amounts.push_back(0);
    amounts.push_back(-1);
    for (uint8_t order : {(uint8_t)1, (uint8_t)0}) {
        OneColumnIndex x(JetCurrency, order);
        for (size_t i = 0; i + 1 < amounts.size(); ++i) {
            Bytes ka = x.Key(Currency(amounts[i])), kb = x.Key(Currency(amounts[i + 1]));
            bool less = amounts[i] < amounts[i + 1];
            // Only "less than" is compared, in the direction of the index; for two equal amounts
            // both sides are false.
            ASSERT_EQ(ka < kb, order == 1 ? less : (amounts[i] > amounts[i + 1]));
        }
    }
    // IEEE order from the bits: the sign, then the magnitude bits as an unsigned number.
    std::vector<double> doubles;
    std::uniform_int_distribution<uint64_t> bits(0, UINT64_MAX);
    // Drawing raw bits spreads the values over all exponents, which a uniform range of numbers
    // would not. NaN is left out because it has no order. Zero is left out because 0.0 and -0.0
    // compare equal but have different keys, 8000... and 7FFF....
    while (doubles.size() < 2000) {
        uint64_t b = bits(random);
        double d;
        memcpy(&d, &b, 8);
        if (!std::isnan(d) && d != 0) doubles.push_back(d);
    }
    ExpectKeyOrderFollowsNumbers(JetDouble, doubles, [](double v) { return Number(ValueDouble, v); });
    ExpectKeyOrderFollowsNumbers(JetDateTime, draw(std::uniform_real_distribution<double>(-650000, 2900000), 2000),
                                 [](double v) { return Number(ValueDate, v); });
    std::vector<double> singles;
    std::uniform_int_distribution<uint32_t> bits32(0, UINT32_MAX);
    while (singles.size() < 2000) {
        uint32_t b = bits32(random);
        float f;
        memcpy(&f, &b, 4);
        // Every float fits a double exactly, so the narrowing in the encoder gives back the bits
        // drawn here.
        if (!std::isnan(f) && f != 0) singles.push_back(f);
    }
    ExpectKeyOrderFollowsNumbers(JetSingle, singles, [](double v) { return Number(ValueSingle, v); });
}

}  // namespace

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "database.h"

namespace {

// Meant for messages and for comparing plain ASCII names: each unit from 128 up becomes '?', so
// different names could look alike. A null pointer gives an empty string.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += *text < 128 ? (char)*text : '?';
    return out;
}

TEST(CanMaintainIndex, StoredKeysOfTheRealFileMatchOverSupportedColumns) {
    std::string folder = MakeTempFolder("canmaintain");
    std::string path = folder + "/DateTestDatabase.mdb";
    // The test opens a copy in a temporary folder, so the fixture itself stays as it is.
    ASSERT_TRUE(CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/DateTestDatabase.mdb", path));
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    ASSERT_NE(entry, nullptr) << error;
    // A null index name means that all indexes of the table must give the same verdict.
    struct Expected {
        const char16_t* table;
        const char16_t* index;
        int can;
    } expected[] = {
            {u"MSysObjects", u"Id", 1},         {u"MSysObjects", u"ParentIdName", 1},
            {u"MSysACEs", nullptr, 1},          {u"MSysNavPaneGroups", nullptr, 1},
            {u"MSysQueries", nullptr, 0},
    };
    for (const Expected& e : expected) {
        TableDefinition* table = FindTable(entry->database, e.table);
        ASSERT_NE(table, nullptr) << Narrow(e.table);
        ASSERT_GT(table->logicalIndexCount, 0) << Narrow(e.table);
        // Counts the indexes that were checked; without it a misspelt index name would skip them
        // all and the test would pass.
        int judged = 0;
        for (int32_t i = 0; i < table->logicalIndexCount; ++i) {
            IndexDefinition* index = &table->indexes[i];
            if (e.index && Narrow(index->name) != Narrow(e.index)) continue;
            ++judged;
            EXPECT_EQ(CanMaintainIndex(entry->database, table, index), e.can)
                    << Narrow(e.table) << "." << Narrow(index->name);
            // Holds for refused indexes too, because CanMaintainIndex clears the error once it has
            // its verdict.
            EXPECT_STREQ(entry->database->firstError, "");
        }
        EXPECT_GT(judged, 0) << Narrow(e.table);
    }
    ReleaseOpenDatabase(entry);
}

// A table of 30 Long rows with its primary-key tree; damage rewrites one stored key.
TEST(CanMaintainIndex, AFifthStoredKeyThatDiffersGivesCannot) {
    // The undamaged round is the control: it shows that a refusal in the second round comes from
    // the one changed key and not from the way the database is built.
    for (int damaged : {0, 1}) {
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Stations";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Nom", JetText, 1, 100}};
        BuilderIndex pk;
        pk.name = u"PrimaryKey";
        pk.columnNumbers = {0};
        pk.kind = 1;
        pk.flags = 0x01;
        t.indexes.push_back(pk);
        BuilderTable& table = builder.AddTable(t);
        uint32_t page = AddTablePage(builder, table);
        std::vector<std::vector<uint8_t>> keys;
        for (int32_t i = 0; i < 30; ++i) {
            int slot = builder.AddRow(page, EncodeTableRow(table, {Int32Value(i * 7), TextValue(u"F5AA")}));
            // The page number sits above the low byte, which holds the slot: page 5, slot 4 gives
            // 0x0504.
            uint32_t rowId = page << 8 | (uint32_t)slot;
            // The damaged key has the right Id, 28, and only its row id is off by one. The lookup
            // compares whole keys, so this is enough to miss. All 30 rows fall within the 48 that
            // are checked, so the fifth is reached.
            keys.push_back(LongKeyBytes(i * 7, damaged && i == 4 ? rowId + 1 : rowId));
        }
        table.rowCount = 30;
        // The Ids grow with i, so the keys are already in index order when the tree is built from
        // them.
        AddIndexTree(builder, table, 0, keys);
        char error[160];
        BuiltDatabase built = OpenBuilt(builder, "fifthkey", 1, error);
        ASSERT_NE(built.entry, nullptr) << error;
        TableDefinition* definition = FindTable(built.entry->database, u"Stations");
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(CanMaintainIndex(built.entry->database, definition, &definition->indexes[0]), damaged ? 0 : 1);
        // The verdict must also be stored in the definition, since later calls answer from there.
        EXPECT_EQ(definition->indexes[0].canMaintain, damaged ? IndexCannotMaintain : IndexCanMaintain);
        ReleaseOpenDatabase(built.entry);
    }
}

}  // namespace
