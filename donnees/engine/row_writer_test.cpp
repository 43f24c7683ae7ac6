/*
 * Tests for the row writer, run with GoogleTest against small database files built in memory,
 * written out and opened through the engine. CoerceForColumn is checked alone, on values converted
 * in place; WriteRow and DeleteRow are checked through StationsFile, which builds a table with
 * three indexes, opens it, writes rows and scans them back. After writes the tests compare index
 * contents with the rows through CheckTableIndexes, and some reopen the file so that counts and
 * rows come from what was stored. A fixture is configured before Open, because Open turns the
 * builder's state into the file. Refused writes are judged by comparing the bytes of the file
 * before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "engine_errors.h"
#include "index_pages.h"
#include "little_endian.h"
#include "row_writer.h"
#include "rows.h"
#include "typed_value.h"

namespace {

// The value comes from MakeTextValue and has to be released with FreeValue, either by the test or
// by StationsFile::Write, which frees what it receives.
TypedValue Text(const std::u16string& s) {
    TypedValue v{};
    MakeTextValue(&v, s.data(), (uint32_t)s.size());
    return v;
}

TypedValue Number(double x) {
    TypedValue v{};
    v.kind = ValueDouble;
    v.number = x;
    return v;
}

TypedValue Long(int32_t x) {
    TypedValue v{};
    v.kind = ValueLong;
    v.integer = x;
    return v;
}

// Lengths are in bytes, so a text column of n characters needs 2n. Precision is fixed at 18 and
// has meaning only for Decimal columns.
ColumnDefinition Column(uint8_t type, uint16_t length = 0, uint8_t scale = 0) {
    ColumnDefinition c{};
    c.type = type;
    c.length = length;
    c.scale = scale;
    c.precision = 18;
    return c;
}

// Each case converts one value and checks the verdict, then the resulting kind and number. The
// pairs around a limit show that rounding comes before the range check: 255.4 becomes 255 and fits
// a Byte, 255.6 becomes 256 and does not. Halves round away from zero, so -0.5 gives -1. Currency
// keeps four decimals in a scaled 64-bit integer, so 12.34567 becomes 12.3457 and 1e15 is too
// large. NULL stays NULL for a Long but becomes 0 for Yes/No.
TEST(CoerceForColumn, ConvertsOrRefusesAsTheColumnStores) {
    struct Case {
        const char* what;
        TypedValue value;
        // For a case with ok 0, the kind and number after it are placeholders that the loop does
        // not look at.
        uint8_t type;
        int ok;
        uint8_t kind;
        double number;  // the converted number (integer kinds compared through it)
    } cases[] = {
            {"3,5 to Double", Text(u"3,5"), JetDouble, 1, ValueDouble, 3.5},
            {"12abc to Double", Text(u"12abc"), JetDouble, 0, 0, 0},
            {"empty text to Long", Text(u""), JetLong, 0, 0, 0},
            {"spaces after a number", Text(u" 42  "), JetLong, 1, ValueLong, 42},
            {"Vrai to Integer", Text(u"Vrai"), JetInteger, 1, ValueInteger, -1},
            {"Faux to Integer", Text(u"Faux"), JetInteger, 1, ValueInteger, 0},
            {"255.4 to Byte", Number(255.4), JetByte, 1, ValueByte, 255},
            {"255.6 to Byte", Number(255.6), JetByte, 0, 0, 0},
            {"-0.6 to Byte", Number(-0.6), JetByte, 0, 0, 0},
            {"-0.5 to Integer", Number(-0.5), JetInteger, 1, ValueInteger, -1},
            {"32768 to Integer", Number(32768), JetInteger, 0, 0, 0},
            {"2147483648 to Long", Text(u"2147483648"), JetLong, 0, 0, 0},
            {"NaN to Long", Number(NAN), JetLong, 0, 0, 0},
            {"1e15 to Currency", Number(1e15), JetCurrency, 0, 0, 0},
            {"NaN to Currency", Number(NAN), JetCurrency, 0, 0, 0},
            {"12.34567 to Currency", Number(12.34567), JetCurrency, 1, ValueCurrency, 12.3457},
            {"inf text to Currency", Text(u"inf"), JetCurrency, 0, 0, 0},
            {"nan text to Double", Text(u"nan"), JetDouble, 0, 0, 0},
            {"hexadecimal text to Long", Text(u"0x10"), JetLong, 0, 0, 0},
            {"1e39 to Single", Number(1e39), JetSingle, 0, 0, 0},
            {"infinity to Single", Number(INFINITY), JetSingle, 0, 0, 0},
            {"1.5 to Single", Number(1.5), JetSingle, 1, ValueSingle, 1.5},
            {"1e30 to Decimal", Number(1e30), JetNumeric, 0, 0, 0},
            {"NaN to Decimal", Number(NAN), JetNumeric, 0, 0, 0},
            {"2.5 to Yes/No", Number(2.5), JetBoolean, 1, ValueYesNo, -1},
            {"NULL to Yes/No", TypedValue{}, JetBoolean, 1, ValueYesNo, 0},
            {"NULL to Long", TypedValue{}, JetLong, 1, ValueNull, 0},
            {"text to Date", Text(u"2025-12-24"), JetDateTime, 1, ValueDate, 46015},
            {"bad date text", Text(u"pas une date"), JetDateTime, 0, 0, 0},
            {"anything to type 13", Long(1), 13, 0, 0, 0},
    };
    // Taken by reference, since the conversion rewrites the value inside the case and FreeValue
    // must release what it holds afterwards.
    for (Case& c : cases) {
        // One length and scale serve all the types here: 8 bytes, and 2 decimals for the Decimal
        // cases.
        ColumnDefinition column = Column(c.type, 8, 2);
        int ok = CoerceForColumn(&c.value, &column);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok && c.ok) {
            EXPECT_EQ(c.value.kind, c.kind) << c.what;
            // A NULL result has no number to compare, so its kind is the whole check.
            if (c.kind != ValueNull) {
                EXPECT_NEAR(NumberToDouble(&c.value), c.number, 1e-9) << c.what;
            }
        }
        FreeValue(&c.value);
    }
}

// Covers GUID texts in both directions, then the text written for numbers and Yes/No values. A
// binary value is refused by a text column.
TEST(CoerceForColumn, GuidTextsAndTextForms) {
    // The first three groups of a GUID are stored with their low byte first, so 01020304 becomes
    // 4, 3, 2, 1 and 0506 becomes 6, 5. The last eight bytes keep the order of the text.
    const uint8_t expected[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    ColumnDefinition guid = Column(JetGuid, 16);
    // Braces and hyphens are optional, hexadecimal digits may be in either case, and an opening
    // brace without its closing one is accepted.
    for (const char16_t* text : {u"{01020304-0506-0708-090A-0B0C0D0E0F10}", u"0102030405060708090a0b0c0d0e0f10",
                                 u"{01020304-0506-0708-090A-0B0C0D0E0F10"}) {
        TypedValue v = Text(text);
        ASSERT_TRUE(CoerceForColumn(&v, &guid));
        EXPECT_EQ(v.kind, ValueGuid);
        EXPECT_EQ(memcmp(v.guid, expected, 16), 0);
        // Back to a text column it gives the registry form.
        ColumnDefinition text20 = Column(JetText, 80);
        // The same value is converted a second time, from GUID to text. The form with braces and
        // hyphens has 38 characters, or 76 bytes, and so fits the 80 bytes of the column.
        ASSERT_TRUE(CoerceForColumn(&v, &text20));
        EXPECT_EQ(std::u16string(v.text.chars, v.text.length), u"{01020304-0506-0708-090A-0B0C0D0E0F10}");
        FreeValue(&v);
    }
    // Refused in turn: 30 digits instead of 32, a G among the digits, and a character left over
    // after the 32nd digit.
    for (const char16_t* bad : {u"0102030405060708090A0B0C0D0E0F", u"{0102030405060708090A0B0C0D0E0F1G}",
                                u"0102030405060708090A0B0C0D0E0F10x"}) {
        TypedValue v = Text(bad);
        EXPECT_FALSE(CoerceForColumn(&v, &guid));
        FreeValue(&v);
    }
    struct Case {
        TypedValue value;
        std::u16string text;
    } texts[] = {{Long(-12), u"-12"}, {Number(0.1), u"0.1"}, {Long(1), u"-1"}};
    // Retagged as Yes/No with the integer still 1; the text must nevertheless be -1, the usual
    // form of true in this engine.
    texts[2].value.kind = ValueYesNo;
    ColumnDefinition text = Column(JetText, 100);
    for (Case& c : texts) {
        ASSERT_TRUE(CoerceForColumn(&c.value, &text));
        EXPECT_EQ(std::u16string(c.value.text.chars, c.value.text.length), c.text);
        FreeValue(&c.value);
    }
    TypedValue binary{};
    MakeBinaryValue(&binary, (const uint8_t*)"ab", 2);
    EXPECT_FALSE(CoerceForColumn(&binary, &text));
    FreeValue(&binary);
}

// A table of stations: Id (Long, autonumber, primary key), Indicatif (Text(20), index),
// Niveau (Integer, descending index), Code (fixed Text(10)), Note (Memo), Carte (Binary 8).
struct StationsFile {
    JetFileBuilder builder;
    // Points at the table inside the builder. Changes made through it, such as setting an index
    // unique, take effect only before Open.
    BuilderTable* table = nullptr;
    BuiltDatabase built;
    DatabaseHandle* database = nullptr;
    TableDefinition* definition = nullptr;

    // Pass false to keep Id an ordinary Long, so that a NULL Id reaches the primary key check
    // instead of being replaced by the next number.
    explicit StationsFile(bool primaryKeyAutonumber = true) {
        BuilderTable t;
        t.name = u"Stations";
        // Each entry gives name, type, column number and length in bytes. The numbers equal the
        // positions, so values passed to Write follow this same order.
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Indicatif", JetText, 1, 40}, {u"Niveau", JetInteger, 2, 2},
                     {u"Code", JetText, 3, 20}, {u"Note", JetMemo, 4, 0}, {u"Carte", JetBinary, 5, 8}};
        if (primaryKeyAutonumber) t.columns[0].flags = 0x04;
        t.columns[3].flags = 0x01;  // fixed-length text
        BuilderIndex pk;
        pk.name = u"PrimaryKey";
        pk.columnNumbers = {0};
        pk.kind = 1;
        pk.flags = 0x01;
        BuilderIndex byCall;
        byCall.name = u"ParIndicatif";
        byCall.columnNumbers = {1};
        BuilderIndex byLevel;
        byLevel.name = u"ParNiveau";
        byLevel.columnNumbers = {2};
        // A 0 in orders makes the column descending; the other two indexes leave orders alone and
        // sort ascending.
        byLevel.orders = {0};
        t.indexes = {pk, byCall, byLevel};
        t.lastAutonumber = 0;
        table = &builder.AddTable(t);
        uint32_t usage = builder.AddUsageMap({}, 0, 512), free = builder.AddUsageMap({}, 0, 512);
        // Column 4 is Note. Its two page maps, both empty at first, have to be registered before a
        // long note can be given pages of its own.
        table->longValueMaps.push_back({4, usage, free});
        // Gives each of the three indexes an empty tree, so that the first insert already has a
        // page to add its entry to.
        for (size_t k = 0; k < 3; ++k) AddIndexTree(builder, *table, k, {});
    }
    // Builds and opens the file; false when it cannot be opened or the table is not found. Call it
    // once the builder is fully configured and before any other method.
    bool Open(const char* tag = "writer") {
        char error[160];
        built = OpenBuilt(builder, tag, 0, error);
        if (!built.entry) return false;
        database = built.entry->database;
        definition = FindTable(database, u"Stations");
        return definition != nullptr;
    }
    // Closes and opens the file again, replacing database and definition. Tests call it so that
    // later checks read what reached the file rather than the definition WriteRow updated in
    // memory. Row ids stay valid across it, but a pointer copied from the old definition does not.
    void Reopen() {
        char error[160];
        ASSERT_TRUE(ReopenBuilt(built, u"Stations", &database, &definition, error)) << error;
    }
    ~StationsFile() {
        if (built.entry) ReleaseOpenDatabase(built.entry);
    }
    // Writes a row; 1 or 0 with the text in error.
    int Write(uint32_t* rowId, std::vector<TypedValue> values, int insert, std::string* error = nullptr) {
        // Pads the row to the six columns of the table; a value the test leaves out is a zeroed
        // TypedValue, which counts as NULL.
        values.resize(6);
        char text[RowErrorSize];
        int ok = WriteRow(database, definition, rowId, values.data(), insert, text, sizeof text);
        // The values are freed whether the write succeeded or not, so a caller must not free or
        // reuse what it passed in.
        for (TypedValue& v : values) FreeValue(&v);
        if (error) *error = text;
        return ok;
    }
    // Scans the whole table and returns each row id with its six values. The values belong to the
    // caller, who releases them with FreeRows.
    std::vector<std::pair<uint32_t, std::vector<TypedValue>>> Rows() {
        std::vector<std::pair<uint32_t, std::vector<TypedValue>>> rows;
        TableScan* scan = new TableScan;
        StartTableScan(scan, definition, nullptr);
        std::vector<TypedValue> values(6);
        while (NextRow(database, scan, values.data()) > 0) {
            rows.push_back({ScanRowId(scan), values});
            // Starts the next row from NULL values, so that the scan does not touch the texts just
            // handed over to rows.
            values.assign(6, TypedValue{});
        }
        delete scan;
        return rows;
    }
};

void FreeRows(std::vector<std::pair<uint32_t, std::vector<TypedValue>>>& rows) {
    for (auto& r : rows)
        for (TypedValue& v : r.second) FreeValue(&v);
}

TEST(WriteRow, ANullAutonumberGetsTheNextValueAndALargerOneRaisesIt) {
    StationsFile file;
    ASSERT_TRUE(file.Open());
    uint32_t id = NewRowId;
    std::string error;
    ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(u"F5AAA")}, 1, &error)) << error;
    // The id still holds the previous row's number here. With insert 1 it is only an output, so it
    // need not be reset.
    ASSERT_TRUE(file.Write(&id, {Long(40), Text(u"F5BBB")}, 1, &error)) << error;
    ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(u"F5CCC")}, 1, &error)) << error;
    file.Reopen();
    // The first NULL Id took 1, the explicit 40 raised the counter to 40, and the next NULL took
    // 41.
    EXPECT_EQ(file.definition->lastAutonumber, 41u);
    EXPECT_EQ(file.definition->rowCount, 3);
    auto rows = file.Rows();
    ASSERT_EQ(rows.size(), 3u);
    std::set<int32_t> ids;
    for (auto& r : rows) ids.insert(r.second[0].integer);
    EXPECT_EQ(ids, (std::set<int32_t>{1, 40, 41}));
    FreeRows(rows);
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
}

// Enlarges one row twice on a full page. The row has to leave its page, yet must keep its row id,
// its index entries and its single place in a scan. The second update would show a chain of
// pointers if the row moved from its new place without the first slot being redirected.
TEST(WriteRow, ARowUpdatedTwiceMovesBehindOnePointerAndIsScannedOnce) {
    StationsFile file;
    ASSERT_TRUE(file.Open());
    std::string error;
    std::vector<uint32_t> ids;
    // Fill the first page; the updates then add an inline note the page has no room for.
    for (int i = 0; i < 120; ++i) {
        uint32_t id = NewRowId;
        std::u16string call = u"F" + std::u16string(1, (char16_t)(u'A' + i % 26)) + u"1ABC";
        ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(call), Long(i), TypedValue{}, TypedValue{}}, 1, &error)) << error;
        ids.push_back(id);
    }
    uint32_t target = ids[3];
    // A row id is the page number times 256 plus the slot. This makes sure the target lies on the
    // first page, which the 120 rows have filled.
    ASSERT_EQ(target >> 8, ids[0] >> 8);
    for (int round = 0; round < 2; ++round) {
        uint32_t id = target;
        std::vector<uint8_t> card(8, (uint8_t)round);
        TypedValue binary{};
        MakeBinaryValue(&binary, card.data(), 8);
        std::u16string call = round ? u"TK5ZZZZZZZZZZZZZZZZZ" : u"TK5YYYYYYYYYYYYYY";
        // Id 4 belongs to ids[3], since the autonumbers start at 1. The note grows from 25 to 30
        // characters between the rounds, so the second version of the row is larger again.
        ASSERT_TRUE(file.Write(&id, {Long(4), Text(call), Long(1000 + round), Text(u"CODE"),
                                     Text(std::u16string(25 + 5 * round, u'x')), binary}, 0, &error)) << error;
        // An update must not hand out a new id, even when the row moves, because index entries and
        // callers refer to the old one.
        EXPECT_EQ(id, target);
        EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "") << round;
    }
    // The first slot is a pointer to a row that is not itself a pointer.
    int page = GetPage(file.database, target >> 8);
    ASSERT_GE(page, 0);
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(PageBytes(file.database, page), (int)(target & 0xFF), &offset, &length, &flags));
    EXPECT_EQ(flags, RowPointer);
    // The slot of a moved row holds the four-byte row id of the new place. It is read out before
    // page is reused for the other page.
    uint32_t moved = Load32(PageBytes(file.database, page) + offset);
    page = GetPage(file.database, moved >> 8);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(GetRowSlot(PageBytes(file.database, page), (int)(moved & 0xFF), &offset, &length, &flags));
    // The flag must be exactly RowHidden: a scan skips the row at its new place and reaches it
    // through the pointer, otherwise it would be counted twice.
    EXPECT_EQ(flags, RowHidden);
    file.Reopen();
    auto rows = file.Rows();
    EXPECT_EQ(rows.size(), 120u);
    int seen = 0;
    for (auto& r : rows)
        if (r.second[0].integer == 4) {
            ++seen;
            // The scan reports the id of the first slot, not the place the row moved to.
            EXPECT_EQ(r.first, target);
            EXPECT_EQ(std::u16string(r.second[1].text.chars, r.second[1].text.length), u"TK5ZZZZZZZZZZZZZZZZZ");
            EXPECT_EQ(r.second[4].text.length, 30u);
        }
    EXPECT_EQ(seen, 1);
    FreeRows(rows);
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
}

// Runs through refusals at different stages: conversion, primary key, uniqueness and sort weights.
// Each must give its exact message and leave the file byte for byte the same, so the checks have
// to be complete before a page is written.
TEST(WriteRow, RefusalsLeaveTheFileAsItWas) {
    StationsFile file(false);
    ASSERT_TRUE(file.Open());
    std::string error;
    uint32_t id = NewRowId;
    ASSERT_TRUE(file.Write(&id, {Long(1), Text(u"F5AAA")}, 1, &error)) << error;
    struct Case {
        const char* what;
        std::vector<TypedValue> values;
        const char* text;
    } cases[] = {
            {"a NULL primary key", {TypedValue{}, Text(u"F5B")}, "Index or primary key cannot contain a Null value."},
            {"a duplicate primary key", {Long(1), Text(u"F5B")},
             "The changes you requested to the table were not successful because they would create duplicate values "
             "in the index, primary key, or relationship."},
            {"11 characters in a variable Text(20)", {Long(2), Text(u"F5BCDEFGHIJKLMNOPQRST")},
             "The field is too small to accept the amount of data you attempted to add. (Indicatif)"},
            {"11 characters in a fixed Text(10)", {Long(2), Text(u"F5B"), TypedValue{}, Text(u"ABCDEFGHIJK")},
             "The field is too small to accept the amount of data you attempted to add. (Code)"},
            {"9 bytes in a Binary(8)", {Long(2), Text(u"F5B"), TypedValue{}, TypedValue{}, TypedValue{}, TypedValue{}},
             "The field is too small to accept the amount of data you attempted to add."},
            {"a text for a Long", {Text(u"deux"), Text(u"F5B")}, "Data type mismatch in criteria expression. (Id)"},
            {"a character without sort weight", {Long(2), Text(u"F5\u00e7")},
             "Cannot update: a value of the indexed field of 'ParIndicatif' holds a character this system cannot sort yet."},
    };
    // MakeBinaryValue fills a value in place, so the ninth byte too many is set here and not in
    // the table of cases.
    MakeBinaryValue(&cases[4].values[5], (const uint8_t*)"123456789", 9);
    // Taken after the first good insert, so that the duplicate key case has a row to collide with.
    std::vector<uint8_t> before = ReadFileBytes(file.built.path);
    for (Case& c : cases) {
        uint32_t rowId = NewRowId;
        EXPECT_FALSE(file.Write(&rowId, c.values, 1, &error)) << c.what;
        EXPECT_EQ(error, c.text) << c.what;
    }
    EXPECT_EQ(ReadFileBytes(file.built.path), before);
}

// In a unique index, rows with a NULL key do not count as duplicates of each other, so five of
// them are accepted. Real values are compared by sort key rather than by characters.
TEST(WriteRow, AUniqueIndexWithANullFirstColumnTakesManyRows) {
    StationsFile file;
    // Must come before Open, which writes the index flags into the file.
    file.table->indexes[1].flags = 0x01;  // Indicatif unique
    ASSERT_TRUE(file.Open());
    std::string error;
    for (int i = 0; i < 5; ++i) {
        uint32_t id = NewRowId;
        ASSERT_TRUE(file.Write(&id, {TypedValue{}, TypedValue{}}, 1, &error)) << error;
    }
    uint32_t id = NewRowId;
    ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(u"F5X")}, 1, &error)) << error;
    id = NewRowId;
    EXPECT_FALSE(file.Write(&id, {TypedValue{}, Text(u"F5X  ")}, 1, &error));  // trailing spaces: same key
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
}

// The write hook is a plain function pointer and cannot carry state of its own, so the list and
// the real function are kept in globals. Both must be set before RecordingWrite is installed.
std::vector<uint32_t>* writtenPages;
int (*realWrite)(void*, uint32_t, const uint8_t*);
int RecordingWrite(void* file, uint32_t page, const uint8_t* bytes) {
    writtenPages->push_back(page);
    return realWrite(file, page, bytes);
}

// Keeps the three indexed columns as they were and changes only Code and Note. None of the first
// pages of the indexes may then be among the pages written.
TEST(WriteRow, AnUpdateThatChangesNoKeyWritesNoIndexPage) {
    StationsFile file;
    ASSERT_TRUE(file.Open());
    std::string error;
    uint32_t id = NewRowId;
    ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(u"F5AAA"), Long(3)}, 1, &error)) << error;
    std::set<uint32_t> indexPages;
    for (int i = 0; i < 3; ++i) indexPages.insert(file.definition->indexes[i].firstIndexPage);
    std::vector<uint32_t> written;
    writtenPages = &written;
    realWrite = file.database->writePage;
    file.database->writePage = RecordingWrite;
    ASSERT_TRUE(file.Write(&id, {Long(1), Text(u"F5AAA"), Long(3), Text(u"X"), Text(u"une note")}, 0, &error)) << error;
    file.database->writePage = realWrite;
    // Without this the next check would also pass if the update had written nothing at all.
    EXPECT_FALSE(written.empty());
    for (uint32_t p : written) EXPECT_EQ(indexPages.count(p), 0u) << p;
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
}

// The first update changes F5ABCD to F5ABZZ, where the first four characters agree. A comparison
// that looked only at the start of the value would miss it and leave the old entry in the index.
// The second update puts the row on the value of another row, which depends on whether the index
// is unique.
TEST(WriteRow, AnUpdateOfOnlyTheSecondHalfOfAnIndexedTextIsAKeyChange) {
    for (int unique = 0; unique < 2; ++unique) {
        StationsFile file;
        if (unique) file.table->indexes[1].flags = 0x01;  // Indicatif unique
        ASSERT_TRUE(file.Open());
        std::string error;
        uint32_t first = NewRowId, second = NewRowId;
        ASSERT_TRUE(file.Write(&first, {TypedValue{}, Text(u"F5ABCD")}, 1, &error)) << error;
        ASSERT_TRUE(file.Write(&second, {TypedValue{}, Text(u"F5AXYZ")}, 1, &error)) << error;
        // The index follows the new value.
        ASSERT_TRUE(file.Write(&first, {Long(1), Text(u"F5ABZZ")}, 0, &error)) << error;
        EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "") << unique;
        // Onto the other row's value: a unique index refuses it, a plain one takes it.
        std::vector<uint8_t> before = ReadFileBytes(file.built.path);
        EXPECT_EQ(file.Write(&first, {Long(1), Text(u"F5AXYZ")}, 0, &error), unique ? 0 : 1) << error;
        if (unique) {
            EXPECT_NE(error.find("duplicate values"), std::string::npos) << error;
            EXPECT_EQ(ReadFileBytes(file.built.path), before);
        }
        EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "") << unique;
    }
}

// Builds an index by hand in which empty leaves lie between the place where a search for 10 begins
// and the leaf with the real entry. With two empty leaves the entry is in the third leaf visited
// and is found; with four it is in the fifth, past the limit of the scan.
TEST(WriteRow, ADuplicateInTheThirdLeafIsFoundAndNotInTheFifth) {
    // 3: two emptied leaves, the first linked to itself: the scan still ends.
    for (int emptied : {2, 4, 3}) {
        bool loop = emptied == 3;
        if (loop) emptied = 2;
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Stations";
        t.columns = {{u"Id", JetLong, 0, 4}};
        BuilderIndex pk;
        pk.name = u"PrimaryKey";
        pk.columnNumbers = {0};
        pk.kind = 1;
        pk.flags = 0x01;
        t.indexes = {pk};
        BuilderTable& table = builder.AddTable(t);
        uint32_t page = AddTablePage(builder, table);
        std::vector<std::vector<uint8_t>> keys;
        // The fifth row holds the 10 that the insert at the end repeats.
        for (int32_t v : {1, 2, 3, 4, 10, 20, 30}) {
            uint32_t rowId = page << 8 | (uint32_t)builder.AddRow(page, EncodeTableRow(table, {Int32Value(v)}));
            keys.push_back(LongKeyBytes(v, rowId));
        }
        table.rowCount = 7;
        // Leaves of four entries; the emptied leaves held the value 10 under row ids of no row.
        for (int leaf = 0; leaf < emptied; ++leaf)
            for (uint32_t k = 0; k < 4; ++k) keys.push_back(LongKeyBytes(10, 0x100 + 16 * (uint32_t)leaf + k));
        IndexTreeOptions options;
        // An entry here takes 9 bytes: a flag byte, four of value and four of row id. So 36 bytes
        // hold exactly four, and 1 to 4 fill the first leaf alone.
        options.pageBytes = 36;
        AddIndexTree(builder, table, 0, keys, options);
        // Empty the leaves that hold only the made-up entries.
        bool first = true;
        for (uint32_t p = table.indexes[0].firstIndexPage; p < builder.PageCount(); ++p) {
            uint8_t* bytes = builder.Page(p);
            if (bytes[0] != 4) continue;
            // Recognises a made-up leaf by its first entry: 0x7F, a value whose low byte is 10,
            // then a row id beginning 0, 0, 1, which is a row on page 1.
            if (bytes[0x1E0] == 0x7F && bytes[0x1E0 + 4] == 10 && bytes[0x1E0 + 5] == 0 && bytes[0x1E0 + 6] == 0 &&
                bytes[0x1E0 + 7] == 1) {
                // Clears the 453 bytes from 0x1B up to 0x1E0, where the entries begin. The old
                // entry bytes remain on the page, but nothing marks them as entries any more.
                memset(bytes + 0x1B, 0, 453);
                // Sets the link to the next leaf to the page itself, on the first emptied leaf
                // only. A scan without a limit on its steps would never leave it.
                if (loop && first) Store32(bytes + 0x10, p);
                first = false;
            }
        }
        char text[160];
        BuiltDatabase built = OpenBuilt(builder, "duplicate", 0, text);
        ASSERT_NE(built.entry, nullptr) << text;
        TableDefinition* definition = FindTable(built.entry->database, u"Stations");
        ASSERT_NE(definition, nullptr);
        definition->indexes[0].canMaintain = IndexCanMaintain;  // the made-up entries have no rows
        TypedValue values[1] = {Long(10)};
        uint32_t rowId = NewRowId;
        char error[RowErrorSize];
        int ok = WriteRow(built.entry->database, definition, &rowId, values, 1, error, sizeof error);
        if (loop) {
            EXPECT_TRUE(ok) << error;  // four visits of the looping leaf, then no duplicate
        } else if (emptied == 2) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string(error).find("duplicate values"), std::string::npos) << error;
        } else {
            EXPECT_TRUE(ok) << error;  // the scan stops after four leaves
        }
        ReleaseOpenDatabase(built.entry);
    }
}

// Deletes a row that was first enlarged by an update, then the first and the last row inserted. A
// second delete of the same row must be refused.
TEST(DeleteRow, RemovesTheRowsIndexEntriesAlsoOfAMovedRow) {
    StationsFile file;
    ASSERT_TRUE(file.Open());
    std::string error;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 30; ++i) {
        uint32_t id = NewRowId;
        // The letters repeat after 26 rows, so ids[29] shares DLD with ids[3] and ids[0] shares
        // DLA with ids[26]. Deleting one must remove the entry with its own row id and leave the
        // entry of the other row.
        ASSERT_TRUE(file.Write(&id, {TypedValue{}, Text(u"DL" + std::u16string(1, (char16_t)(u'A' + i % 26))), Long(i)},
                               1, &error)) << error;
        ids.push_back(id);
    }
    uint32_t moved = ids[2];
    ASSERT_TRUE(file.Write(&moved, {Long(3), Text(u"DLMOVED"), Long(99), TypedValue{}, Text(std::u16string(2000, u'm'))},
                           0, &error)) << error;
    char text[RowErrorSize];
    for (uint32_t id : {moved, ids[0], ids[29]}) {
        ASSERT_TRUE(DeleteRow(file.database, file.definition, id, text, sizeof text)) << text;
        EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
    }
    // The first slot remains, flagged as deleted, so its id is still recognised and gives this
    // message.
    EXPECT_FALSE(DeleteRow(file.database, file.definition, moved, text, sizeof text));
    EXPECT_STREQ(text, "Record is deleted.");
    file.Reopen();
    // Three of the 30 rows are gone. The refused fourth delete must not have lowered the count.
    EXPECT_EQ(file.definition->rowCount, 27);
    auto rows = file.Rows();
    EXPECT_EQ(rows.size(), 27u);
    FreeRows(rows);
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition), "");
}

}  // namespace
