/*
 * Checks row decoding, page slots, scans and deletion at two levels. The lower tests build a
 * definition and a row or page as byte vectors with Table, Row and DataPage and hand them straight
 * to the decoding and page functions. The upper ones build a small database file, mostly through
 * ScanFile, sometimes damage its bytes, open it and drive NextRow, ReadRowById, MaterialiseTable
 * or DeleteRow over it. Decoded values can own memory, so they are freed before their array is
 * filled again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "engine_errors.h"
#include "evaluator.h"
#include "executor.h"
#include "row_writer.h"
#include "rows.h"
#include "settings.h"
#include "syntax_tree.h"

namespace {

// Writes the low byte first and drops bits above 16. The vector must already reach at + 2 bytes;
// nothing is grown here.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

// An in-memory definition: {type, number, fixed offset or variable index, length}.
struct ColumnSpec {
    uint8_t type;
    uint16_t number;
    uint16_t place;
    uint16_t length;
};

// definition.columns points into this object's own vector, so a copy of a Table would still refer
// to the columns of the first one.
struct Table {
    std::vector<ColumnDefinition> columns;
    TableDefinition definition{};
    explicit Table(const std::vector<ColumnSpec>& specs) {
        for (const ColumnSpec& s : specs) {
            ColumnDefinition c{};
            c.type = s.type;
            c.number = s.number;
            c.length = s.length;
            bool variable = s.type == JetText || s.type == JetMemo || s.type == JetOle || s.type == JetBinary;
            c.flags = variable ? 0 : ColumnFixedLength;
            if (variable) c.variableIndex = s.place; else c.fixedOffset = s.place;
            columns.push_back(c);
        }
        definition.columnCount = (int32_t)columns.size();
        // Taken after the loop, since push_back may move the elements.
        definition.columns = columns.data();
    }
};

// A stored row: c_row, fixed area, variable data with its offsets (last first), v, bitmap.
std::vector<uint8_t> Row(uint16_t rowColumns, const std::vector<uint8_t>& fixed,
                         const std::vector<std::vector<uint8_t>>* variable, uint32_t presentBits) {
    std::vector<uint8_t> row(2, 0);
    Put16(row, 0, rowColumns);
    row.insert(row.end(), fixed.begin(), fixed.end());
    // A null list leaves out the offsets and v, as a table without variable columns requires; an
    // empty list would still write one offset and v = 0.
    if (variable) {
        std::vector<uint16_t> starts;
        for (const auto& v : *variable) {
            starts.push_back((uint16_t)row.size());
            row.insert(row.end(), v.begin(), v.end());
        }
        // The extra entry marks where the last value ends. With 4 fixed bytes and one 4-byte value
        // the starts are 6 and 10.
        starts.push_back((uint16_t)row.size());
        // Written backwards so that entry 0 ends up next to v, where DecodeRow looks for it: the
        // example gives 10, 6, then v = 1.
        for (size_t i = starts.size(); i-- > 0;) {
            row.push_back((uint8_t)starts[i]);
            row.push_back((uint8_t)(starts[i] >> 8));
        }
        row.push_back((uint8_t)variable->size());
        row.push_back(0);
    }
    // presentBits has 32 bits, so this shift holds for up to 32 columns; 9 columns take two bytes,
    // low byte first.
    for (uint16_t i = 0; i < (rowColumns + 7) / 8; ++i) row.push_back((uint8_t)(presentBits >> (8 * i)));
    return row;
}

std::vector<uint8_t> Le32(uint32_t v) { return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; }
std::vector<uint8_t> LeDouble(double d) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    std::vector<uint8_t> b;
    for (int i = 0; i < 8; ++i) b.push_back((uint8_t)(bits >> (8 * i)));
    return b;
}
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A value of another kind comes out as its kind number in angle brackets, so a wrong kind shows in
// the failure message. Characters are narrowed one by one, which suits the ASCII texts used here.
std::string Text(const TypedValue& v) {
    if (v.kind != ValueText) return "<" + std::to_string(v.kind) + ">";
    return std::string(v.text.chars, v.text.chars + v.text.length);
}

void FreeAll(TypedValue* values, int n) {
    for (int i = 0; i < n; ++i) FreeValue(&values[i]);
}

// Long(0) | Yes/No(1) | Text(2) | Double(3) | Text(4)
const std::vector<ColumnSpec> Mixed = {
    {JetLong, 0, 0, 4}, {JetBoolean, 1, 4, 0}, {JetText, 2, 0, 100}, {JetDouble, 3, 4, 8}, {JetText, 4, 1, 100}};

}  // namespace

TEST(DecodeRow, TableOfRows) {
    Table table(Mixed);
    DatabaseHandle database{};
    std::vector<std::vector<uint8_t>> both = {Utf16Bytes(u"ab"), Utf16Bytes(u"cd")};
    std::vector<std::vector<uint8_t>> one = {Utf16Bytes(u"ab")};
    std::vector<std::vector<uint8_t>> outside = {Utf16Bytes(u"ab"), Utf16Bytes(u"cd")};
    std::vector<std::vector<uint8_t>> three = {Utf16Bytes(u"ab"), Utf16Bytes(u"cd"), Utf16Bytes(u"ef")};
    std::vector<std::vector<uint8_t>> empty = {{}, {}};
    std::vector<uint8_t> fixed = Join(Le32(7), LeDouble(2.5));
    // Bitmap 0x18 sets bits 3 and 4, so the Long and the first text go null and the Yes/No reads
    // false. In the c_row - v case, 5 - 3 leaves two fixed columns, the Long and the Yes/No, so
    // the Double stays null although its bit is set.
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        std::string expected;  // Long, Yes/No, Text, Double, Text as text forms; <0> null
    } cases[] = {
        {"every column present", Row(5, fixed, &both, 0x1F), "7|-1|ab|2.5|cd"},
        {"null bitmap clears values, Yes/No false", Row(5, fixed, &both, 0x18), "<0>|0|<0>|2.5|cd"},
        {"written with three columns", Row(3, Le32(7), &one, 0x07), "7|-1|ab|<0>|<0>"},
        {"fixed column beyond c_row - v", Row(5, Le32(7), &three, 0x1F), "7|-1|ab|<0>|cd"},
        {"empty variable value", Row(5, fixed, &empty, 0x1F), "7|-1||2.5|"},
    };
    for (Case& c : cases) {
        TypedValue values[5];
        ASSERT_TRUE(DecodeRow(&database, &table.definition, c.row.data(), (uint32_t)c.row.size(), values, nullptr))
            << c.what;
        std::string got;
        for (int i = 0; i < 5; ++i) {
            // ValueToText fills a second value that needs its own FreeValue; the decoded ones are
            // freed after the comparison.
            TypedValue t;
            if (values[i].kind == ValueNull) got += "<0>";
            else if (ValueToText(&values[i], &t)) { got += Text(t); FreeValue(&t); }
            if (i < 4) got += "|";
        }
        EXPECT_EQ(got, c.expected) << c.what;
        FreeAll(values, 5);
    }
    // A variable offset past the row leaves the column null without failing.
    std::vector<uint8_t> row = Row(5, fixed, &outside, 0x1F);
    // Counted back from the end: 1 byte of bitmap, 2 of v, then entries 0 and 1 of 2 bytes each.
    // Entry 1 is also where variable column 1 starts.
    size_t entry1 = row.size() - 1 - 2 - 4;  // entry 1: end of variable column 0
    Put16(row, entry1, 4000);
    TypedValue values[5];
    ASSERT_TRUE(DecodeRow(&database, &table.definition, row.data(), (uint32_t)row.size(), values, nullptr));
    EXPECT_EQ(values[2].kind, ValueNull);
    FreeAll(values, 5);
}

TEST(DecodeRow, ShortRowsAreRefused) {
    Table table(Mixed);
    std::vector<std::vector<uint8_t>> one = {Utf16Bytes(u"ab")};
    std::vector<uint8_t> good = Row(5, Join(Le32(7), LeDouble(2.5)), &one, 0x1F);
    std::vector<uint8_t> manyVariables = good;
    // The low byte of v, just before its high byte and the one-byte bitmap. 200 columns would need
    // 1 + 400 + 6 = 407 bytes.
    manyVariables[manyVariables.size() - 3] = 200;  // v claims 200 columns
    // The row would need 34 bytes and has 3.
    std::vector<uint8_t> wideBitmap = {0xFF, 0x00, 0x01};  // c_row 255: a 32-byte bitmap
    // The first two rows are too short for c_row itself. The last has room for c_row and the
    // bitmap but not for v, so the check made for tables with variable columns stops it.
    std::vector<std::vector<uint8_t>> rows = {{}, {5}, wideBitmap, manyVariables, {5, 0, 0x1F}};
    for (const auto& row : rows) {
        DatabaseHandle database{};
        TypedValue values[5];
        EXPECT_FALSE(DecodeRow(&database, &table.definition, row.data(), (uint32_t)row.size(), values, nullptr));
        EXPECT_STREQ(database.firstError, "ligne trop courte");
        // The array starts uninitialised, so this shows that DecodeRow clears it before refusing.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i].kind, ValueNull);
    }
}

TEST(DecodeRow, YesNoAddedLaterReadsFalseAndIgnoresTheMask) {
    Table table({{JetLong, 0, 0, 4}, {JetBoolean, 7, 4, 0}});
    DatabaseHandle database{};
    // Column number 7 lies beyond the row's c_row of 1, as for a column added after the row was
    // written. Bit 0 is set, so the Long's null comes from the empty mask alone.
    std::vector<uint8_t> row = Row(1, Le32(9), nullptr, 0x01);
    TypedValue values[2];
    uint8_t mask[ColumnMaskBytes] = {};
    ASSERT_TRUE(DecodeRow(&database, &table.definition, row.data(), (uint32_t)row.size(), values, mask));
    EXPECT_EQ(values[0].kind, ValueNull);  // outside the mask
    EXPECT_EQ(values[1].kind, ValueYesNo);
    EXPECT_EQ(values[1].integer, 0);
}

// The short inputs, such as 3 bytes for a Long or 16 for a Numeric that needs 17, must give null
// and still return success. Currency counts ten-thousandths, so 15000 reads as 1.5.
TEST(DecodeColumnValue, TableOfTypes) {
    DatabaseHandle database{};
    struct Case {
        uint8_t type;
        std::vector<uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {JetByte, {200}, "200"},
        {JetInteger, {0xFE, 0xFF}, "-2"},
        {JetLong, Le32(0xFFFFFFFF), "-1"},
        {JetCurrency, Join(Le32(15000), Le32(0)), "1.5"},
        {JetSingle, {0x00, 0x00, 0xC0, 0x3F}, "1.5"},
        {JetDouble, LeDouble(-0.25), "-0.25"},
        {JetDateTime, LeDouble(44196.5), "31.12.2020 12:00:00"},
        {JetText, {0xFF, 0xFE, 'a', 'b'}, "ab"},
        {JetText, Utf16Bytes(u"xy"), "xy"},
        {JetGuid, {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
        // Numeric: sign in bit 7 of byte 0, then four words most significant first; scale 2.
        {JetNumeric, Join(Join({0x80}, Join(Le32(0), Le32(0))), Join(Le32(0), Le32(12345))), "-123.45"},
        {JetLong, {1, 2, 3}, "<0>"},
        {JetDouble, {1, 2, 3, 4, 5, 6, 7}, "<0>"},
        {JetGuid, {1, 2}, "<0>"},
        {JetNumeric, std::vector<uint8_t>(16, 0), "<0>"},
        {13, {1, 2, 3, 4}, "<0>"},
        {14, {1, 2, 3, 4}, "<0>"},
    };
    for (Case& c : cases) {
        ColumnDefinition column{};
        column.type = c.type;
        column.scale = 2;
        column.precision = 18;
        TypedValue value;
        ASSERT_TRUE(DecodeColumnValue(&database, &column, c.bytes.data(), (uint32_t)c.bytes.size(), &value));
        // Stays for a null value, and also when the text conversion fails.
        std::string got = "<0>";
        TypedValue t;
        if (value.kind != ValueNull && ValueToText(&value, &t)) {
            got = Text(t);
            FreeValue(&t);
        }
        EXPECT_EQ(got, c.expected) << int(c.type);
        // The text form does not show the precision, so it is checked apart.
        if (c.type == JetNumeric && value.kind == ValueDecimal) EXPECT_EQ(value.decimalPrecision, 18);
        FreeValue(&value);
    }
    ColumnDefinition binary{};
    binary.type = JetBinary;
    uint8_t bytes[3] = {1, 2, 3};
    TypedValue value;
    ASSERT_TRUE(DecodeColumnValue(&database, &binary, bytes, 3, &value));
    EXPECT_EQ(value.kind, ValueBinary);
    EXPECT_EQ(value.binary.length, 3u);
    FreeValue(&value);
}

namespace {
// A page with the given rows packed from the end.
std::vector<uint8_t> DataPage(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> page(PageSize, 0);
    page[0] = 1;
    page[1] = 1;
    uint32_t end = PageSize;
    for (size_t k = 0; k < rows.size(); ++k) {
        // Rows fill the page downwards while slot entries grow upwards from byte 14. Rows of 3 and
        // 2 bytes start at 4093 and 4091.
        end -= (uint32_t)rows[k].size();
        // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
        if (!rows[k].empty()) memcpy(page.data() + end, rows[k].data(), rows[k].size());
        Put16(page, 14 + 2 * k, end);
    }
    Put16(page, 12, (uint32_t)rows.size());
    // Free space is what lies between the last slot entry and the lowest row.
    Put16(page, 2, end - (14 + 2 * (uint32_t)rows.size()));
    return page;
}
}  // namespace

TEST(GetRowSlot, TableOfSlots) {
    std::vector<uint8_t> page = DataPage({{1, 2, 3}, {4, 5}, {}});
    // Sets both flag bits of slot 1 and leaves its offset at 4091.
    Put16(page, 14 + 2, (4096 - 5) | 0xC000);
    struct Case {
        int slot;
        int ok;
        uint32_t offset, length;
        uint16_t flags;
    } cases[] = {{0, 1, 4093, 3, 0}, {1, 1, 4091, 2, 0xC000}, {2, 1, 4091, 0, 0}, {3, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        uint32_t offset = 0, length = 0;
        uint16_t flags = 0;
        ASSERT_EQ(GetRowSlot(page.data(), c.slot, &offset, &length, &flags), c.ok) << c.slot;
        if (c.ok) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(flags, c.flags);
        }
    }
    // Three entries end at byte 20, so 4091 - 20 = 4071 bytes are free; an empty page has 4096 -
    // 14 = 4082.
    EXPECT_EQ(DataPageFreeSpace(page.data()), 4091 - (14 + 6));
    std::vector<uint8_t> empty = DataPage({});
    EXPECT_EQ(DataPageFreeSpace(empty.data()), 4082);

    uint32_t offset, length;
    uint16_t flags;
    std::vector<uint8_t> hostile = page;
    Put16(hostile, 14, 0x1FFF);  // offset beyond the page
    EXPECT_FALSE(GetRowSlot(hostile.data(), 0, &offset, &length, &flags));
    EXPECT_FALSE(GetRowSlot(hostile.data(), 1, &offset, &length, &flags));  // ends past 4096
    Put16(hostile, 14, 100);
    Put16(hostile, 16, 200);  // begins after its end
    EXPECT_FALSE(GetRowSlot(hostile.data(), 1, &offset, &length, &flags));
    // 2041 entries end exactly at 14 + 4082 = 4096, so 2042 cannot fit on the page.
    Put16(hostile, 12, 2042);
    EXPECT_FALSE(GetRowSlot(hostile.data(), 0, &offset, &length, &flags));
    hostile[0] = 2;
    // The count is made valid again, so the page type in byte 0 is the remaining reason to refuse.
    Put16(hostile, 12, 1);
    EXPECT_FALSE(GetRowSlot(hostile.data(), 0, &offset, &length, &flags));
}

TEST(PutRowOnPage, ReplacesOneRowAndRepacksTheOthers) {
    std::vector<uint8_t> page = DataPage({{1, 2, 3}, {4, 5}, {6}});
    Put16(page, 14 + 4, (4096 - 6) | 0x4000);
    std::vector<uint8_t> longer(10, 9);
    ASSERT_TRUE(PutRowOnPage(page.data(), 1, longer.data(), 10, 0x8000));
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(page.data(), 0, &offset, &length, &flags));
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + offset, page.begin() + offset + length), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(GetRowSlot(page.data(), 1, &offset, &length, &flags));
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(flags, 0x8000);
    ASSERT_TRUE(GetRowSlot(page.data(), 2, &offset, &length, &flags));
    EXPECT_EQ(page[offset], 6);
    EXPECT_EQ(flags, 0x4000);  // the others keep their flags
    // The free count stored in bytes 2 and 3 must agree with what DataPageFreeSpace gives.
    EXPECT_EQ(page[2] | page[3] << 8, DataPageFreeSpace(page.data()));
    // Rows of 3, 10 and 1 bytes, the 14-byte header and three entries.
    EXPECT_EQ(DataPageFreeSpace(page.data()), 4096 - 14 - 14 - 6);

    // Empties slot 1 without removing it, so slot 2 keeps its number and its row id.
    ASSERT_TRUE(PutRowOnPage(page.data(), 1, nullptr, 0, 0xC000));
    ASSERT_TRUE(GetRowSlot(page.data(), 1, &offset, &length, &flags));
    EXPECT_EQ(length, 0u);

    std::vector<uint8_t> before = page;
    // The entries end at 20 and the other rows hold 4 bytes, which leaves 4072; this asks for
    // 4073.
    std::vector<uint8_t> huge(4096 - 20 - 3, 1);  // one byte too many with the other rows
    EXPECT_FALSE(PutRowOnPage(page.data(), 1, huge.data(), (uint32_t)huge.size(), 0));
    EXPECT_EQ(page, before);
    huge.pop_back();
    EXPECT_TRUE(PutRowOnPage(page.data(), 1, huge.data(), (uint32_t)huge.size(), 0));
    EXPECT_EQ(DataPageFreeSpace(page.data()), 0);
    EXPECT_FALSE(PutRowOnPage(page.data(), 3, nullptr, 0, 0));
}

namespace {

BuilderTable ClientsTable() {
    BuilderTable t;
    t.name = u"Clients";
    t.columns = {{u"Id", JetLong, 0, 4}, {u"Nom", JetText, 1, 100}};
    return t;
}

// Page A: 1, deleted 2, pointer to 3, 4. Page B: 3 (reached only through the pointer), 5.
// Page C belongs to another table but is listed in this table's usage map.
struct ScanFile {
    JetFileBuilder builder;
    uint32_t a = 0, b = 0, c = 0;
    ScanFile() {
        BuilderTable& t = builder.AddTable(ClientsTable());
        auto row = [&](int id, const std::u16string& name) {
            return EncodeTableRow(t, {Int32Value(id), TextValue(name)});
        };
        a = AddTablePage(builder, t);
        b = AddTablePage(builder, t);
        c = builder.AddDataPage(9999);
        // Listed by hand, so that the scan meets a page whose stored owner is not this table.
        t.dataPages.push_back(c);
        builder.AddRow(a, row(1, u"Un"));
        builder.AddRow(a, row(2, u"Deux"), 0xC000);
        // The target, slot 0 of page B, is filled two calls later, so row 3 must be the first one
        // added to B.
        builder.AddRow(a, PointerRow(b << 8 | 0), 0x4000);
        builder.AddRow(a, row(4, u"Quatre"));
        builder.AddRow(b, row(3, u"Trois"), 0x8000);
        builder.AddRow(b, row(5, u"Cinq"));
        builder.AddRow(c, row(6, u"Autre"));
        // Rows 1, 3, 4 and 5 count; the deleted row 2 and the foreign row 6 do not.
        t.rowCount = 4;
    }
};

std::vector<std::pair<int, uint32_t>> ScanIds(DatabaseHandle* database, TableDefinition* table, int* last) {
    std::vector<std::pair<int, uint32_t>> ids;
    TableScan scan;
    StartTableScan(&scan, table, nullptr);
    TypedValue values[2];
    // last ends as 0 after the final row or -1 on failure. NextRow clears the array when it
    // decodes, so each row's values must be freed before the next call.
    while ((*last = NextRow(database, &scan, values)) == 1) {
        ids.push_back({values[0].integer, ScanRowId(&scan)});
        FreeAll(values, 2);
    }
    return ids;
}

}  // namespace

TEST(NextRow, SkipsDeletedAndForeignRowsAndReadsAMovedRowOnce) {
    ScanFile file;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "scan", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Clients");
    ASSERT_NE(table, nullptr);
    int last;
    std::vector<std::pair<int, uint32_t>> ids = ScanIds(database, table, &last);
    EXPECT_EQ(last, 0);
    // Row 3 carries the id of its pointer on page A, not of the slot on page B that holds its
    // bytes.
    std::vector<std::pair<int, uint32_t>> expected = {
        {1, file.a << 8 | 0}, {3, file.a << 8 | 2}, {4, file.a << 8 | 3}, {5, file.b << 8 | 1}};
    EXPECT_EQ(ids, expected);

    TypedValue values[2];
    char text[RowErrorSize];
    // Reading the target of a pointer by its own id fails because the slot is hidden. A missing
    // slot and a page past the end of the file give the same text as a deleted row.
    struct Case {
        uint32_t rowId;
        int ok;
        int id;
        const char* error;
    } cases[] = {
        {file.a << 8 | 0, 1, 1, ""},
        {file.a << 8 | 1, 0, 0, "Record is deleted."},
        {file.a << 8 | 2, 1, 3, ""},  // followed through the pointer
        {file.b << 8 | 0, 0, 0, "Record is deleted."},
        {file.a << 8 | 9, 0, 0, "Record is deleted."},
        {5000u << 8, 0, 0, "Record is deleted."},
    };
    for (const Case& c : cases) {
        // Cleared each time, so a message cannot carry over from the case before.
        text[0] = 0;
        ASSERT_EQ(ReadRowById(database, table, c.rowId, values, text, sizeof text), c.ok) << c.rowId;
        EXPECT_STREQ(text, c.error);
        if (c.ok) {
            EXPECT_EQ(values[0].integer, c.id);
            FreeAll(values, 2);
        }
    }
    ReleaseOpenDatabase(built.entry);
}

TEST(MaterialiseTable, ReadsEveryRowWithItsRowIdAndFreesThem) {
    ScanFile file;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "materialise", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    FromItem item{};
    item.table = FindTable(database, u"Clients");
    ASSERT_NE(item.table, nullptr);
    item.referencedColumns[0] = 0x01;  // Id only
    char text[StatementErrorSize] = "";
    EvalContext context{};
    context.database = database;
    context.error = text;
    context.errorSize = sizeof text;
    ASSERT_TRUE(MaterialiseTable(&context, &item));
    ASSERT_EQ(item.rowCount, 4);
    // Rows keep the scan's order, so index 1 is the moved row 3.
    EXPECT_EQ(item.rows[1][0].integer, 3);
    EXPECT_EQ(item.rows[1][1].kind, ValueNull);  // not referenced, not decoded
    EXPECT_EQ(item.rowIds[1], file.a << 8 | 2);
    FreeTableRows(&item);
    EXPECT_EQ(item.rowCount, 0);
    EXPECT_EQ(item.rows, nullptr);
    ReleaseOpenDatabase(built.entry);
}

TEST(MaterialiseTable, DamagedPagesEndTheQueryWithTheirReason) {
    ScanFile file;
    // The pointer names a page beyond the end of the file.
    file.builder.Finish();
    uint8_t* a = file.builder.Page(file.a);
    // The mask drops the flag bits and leaves the offset of the pointer row.
    uint32_t offset = SlotEntry(file.builder, file.a, 2) & 0x1FFF;
    // The pointer holds a row id, low byte first: byte 0 is the slot and the bytes after it the
    // page. Two FF bytes make the page number at least 65535.
    a[offset + 1] = 0xFF;
    a[offset + 2] = 0xFF;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "damaged", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    FromItem item{};
    item.table = FindTable(built.entry->database, u"Clients");
    ASSERT_NE(item.table, nullptr);
    char text[StatementErrorSize] = "";
    EvalContext context{};
    context.database = built.entry->database;
    context.error = text;
    context.errorSize = sizeof text;
    EXPECT_FALSE(MaterialiseTable(&context, &item));
    EXPECT_STREQ(text, "database file damaged (page illisible)");
    EXPECT_EQ(context.failed, 1);
    FreeTableRows(&item);
    ReleaseOpenDatabase(built.entry);
}

TEST(NextRow, HostilePagesGiveAnErrorOrNothingAndNeverCrash) {
    // Every slot entry of page A and B replaced by values around the page's edges.
    const uint16_t entries[] = {0x0000, 0x000D, 0x0FFF, 0x1000, 0x1001, 0x1FFF, 0x4FFF, 0x5000, 0x7FFF, 0xFFFF};
    for (uint16_t entry : entries) {
        // 2041 is the highest count whose entries fit the page, 2042 the first that does not.
        for (int slotCount : {1, 4, 2041, 2042, 0xFFFF}) {
            ScanFile file;
            file.builder.Finish();
            for (int slot = 0; slot < 4; ++slot) SetSlotEntry(file.builder, file.a, slot, entry);
            uint8_t* b = file.builder.Page(file.b);
            b[12] = (uint8_t)slotCount;
            b[13] = (uint8_t)(slotCount >> 8);
            char error[160];
            BuiltDatabase built = OpenBuilt(file.builder, "hostile", 1, error);
            ASSERT_NE(built.entry, nullptr) << error;
            DatabaseHandle* database = built.entry->database;
            TableDefinition* table = FindTable(database, u"Clients");
            ASSERT_NE(table, nullptr);
            int last;
            ScanIds(database, table, &last);
            // Either outcome is accepted, but a failure must leave a reason in firstError.
            EXPECT_TRUE(last == 0 || (last == -1 && database->firstError[0])) << entry << " " << slotCount;
            TypedValue values[2];
            char text[RowErrorSize];
            // Goes past the four slots of page A; the result is not asserted, only freed when
            // there is one.
            for (uint32_t slot = 0; slot < 6; ++slot) {
                if (ReadRowById(database, table, file.a << 8 | slot, values, text, sizeof text)) FreeAll(values, 2);
                if (ReadRowById(database, table, file.b << 8 | slot, values, text, sizeof text)) FreeAll(values, 2);
            }
            ReleaseOpenDatabase(built.entry);
        }
    }
}

TEST(NextRow, UsageMapListingAnyPageIsSkippedOrRefused) {
    // The table's usage map lists every page of the file, the header and definitions included.
    ScanFile file;
    BuilderTable& t = file.builder.tables.back();
    // NextRow passes over these pages by their type byte or owner, so the count of four rows below
    // does not change.
    for (uint32_t p = 0; p < 3; ++p) t.dataPages.push_back(p);
    t.dataPages.push_back(t.firstPage);
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "anypage", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    TableDefinition* table = FindTable(built.entry->database, u"Clients");
    ASSERT_NE(table, nullptr);
    int last;
    std::vector<std::pair<int, uint32_t>> ids = ScanIds(built.entry->database, table, &last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(ids.size(), 4u);
    ReleaseOpenDatabase(built.entry);

    // Pages past the end of the file (inline, then through a reference map) refuse the table.
    for (uint32_t past : {5000u, 70000u}) {
        ScanFile far;
        far.builder.tables.back().dataPages.push_back(past);
        built = OpenBuilt(far.builder, "pastend", 1, error);
        ASSERT_NE(built.entry, nullptr) << error;
        // The refusal comes from FindTable, before a scan could start.
        EXPECT_EQ(FindTable(built.entry->database, u"Clients"), nullptr);
        EXPECT_STRNE(built.entry->database->firstError, "");
        ReleaseOpenDatabase(built.entry);
    }
}

// TearDown runs even after a failed ASSERT, so the setting does not leak into later tests.
class DeleteRowTest : public ::testing::Test {
protected:
    void SetUp() override { SetDonneesSettingOverride("Sauvegarde", "non"); }
    void TearDown() override { ClearDonneesSettingOverrides(); }
};

TEST_F(DeleteRowTest, MarksTheSlotDeletedAndLowersTheRowCountInTheFile) {
    ScanFile file;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "delete", 0, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Clients");
    ASSERT_NE(table, nullptr);
    char text[RowErrorSize];
    ASSERT_TRUE(DeleteRow(database, table, file.a << 8 | 0, text, sizeof text)) << text;
    EXPECT_STREQ(text, "");
    // The pointer slot: its target is emptied too.
    ASSERT_TRUE(DeleteRow(database, table, file.a << 8 | 2, text, sizeof text)) << text;
    EXPECT_FALSE(DeleteRow(database, table, file.a << 8 | 0, text, sizeof text));
    EXPECT_STREQ(text, "Record is deleted.");
    EXPECT_FALSE(DeleteRow(database, table, file.b << 8 | 0, text, sizeof text));
    EXPECT_STREQ(text, "Record is deleted.");
    // Two of the four counted rows are gone; the refused calls must not lower it again.
    EXPECT_EQ(table->rowCount, 2);
    ReleaseOpenDatabase(built.entry);

    // Read after the release, so these checks see what reached the file and not the cached pages.
    std::vector<uint8_t> bytes = ReadFileBytes(built.path);
    const uint8_t* a = bytes.data() + (size_t)file.a * PageSize;
    // Slot entries are two bytes from 14, so 14 is slot 0 and 18 is slot 2, the pointer.
    EXPECT_EQ((a[14] | a[15] << 8) & 0xC000, 0xC000);
    EXPECT_EQ((a[18] | a[19] << 8) & 0xC000, 0xC000);
    const uint8_t* b = bytes.data() + (size_t)file.b * PageSize;
    uint32_t offset, length;
    uint16_t flags;
    ASSERT_TRUE(GetRowSlot(b, 0, &offset, &length, &flags));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(flags, 0xC000);
    const uint8_t* tdef = bytes.data() + (size_t)file.builder.tables.back().firstPage * PageSize;
    // Low byte of the row count stored at 0x10 of the definition page.
    EXPECT_EQ(tdef[0x10], 2);

    built.entry = OpenDatabaseFile(ToUtf16(built.path).c_str(), 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    table = FindTable(built.entry->database, u"Clients");
    ASSERT_NE(table, nullptr);
    int last;
    std::vector<std::pair<int, uint32_t>> ids = ScanIds(built.entry->database, table, &last);
    // Left are row 4 on page A and row 5 on page B.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].first, 4);
    EXPECT_EQ(table->rowCount, 2);
    ReleaseOpenDatabase(built.entry);
}

TEST_F(DeleteRowTest, ReadOnlyAndIndexedTablesRefuseAndChangeNothing) {
    ScanFile file;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "deleteread", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    std::vector<uint8_t> before = ReadFileBytes(built.path);
    TableDefinition* table = FindTable(built.entry->database, u"Clients");
    char text[RowErrorSize];
    EXPECT_FALSE(DeleteRow(built.entry->database, table, file.a << 8 | 0, text, sizeof text));
    EXPECT_STREQ(text, "Cannot update. Database or object is read-only.");
    ReleaseOpenDatabase(built.entry);
    // Compared after the release, so a write held back until closing would show too.
    EXPECT_EQ(ReadFileBytes(built.path), before);

    JetFileBuilder indexed;
    BuilderTable t = ClientsTable();
    BuilderIndex index;
    index.name = u"PrimaryKey";
    index.columnNumbers = {0};
    index.kind = 1;
    t.indexes.push_back(index);
    indexed.AddRowToTable(indexed.AddTable(t), {Int32Value(1), TextValue(u"Un")});
    built = OpenBuilt(indexed, "deleteindexed", 0, error);
    ASSERT_NE(built.entry, nullptr) << error;
    before = ReadFileBytes(built.path);
    table = FindTable(built.entry->database, u"Clients");
    ASSERT_NE(table, nullptr);
    // Slot 0 of the table's first data page, where its one row lies.
    uint32_t rowId = table->dataPages[0] << 8;
    EXPECT_FALSE(DeleteRow(built.entry->database, table, rowId, text, sizeof text));
    EXPECT_STREQ(text, "Cannot update: an index of this table cannot be maintained by this system yet.");
    ReleaseOpenDatabase(built.entry);
    EXPECT_EQ(ReadFileBytes(built.path), before);
}

TEST(DecodeRow, AFailedColumnLeavesEveryValueNull) {
    Table table({{JetText, 0, 0, 100}, {JetMemo, 1, 1, 0}});
    DatabaseHandle database{};
    std::vector<std::vector<uint8_t>> variable = {Utf16Bytes(u"ab"), {1, 2, 3}};
    // The text column decodes first and the 3-byte memo then fails, so DropValues has a real value
    // to free.
    std::vector<uint8_t> row = Row(2, {}, &variable, 0x03);
    TypedValue values[2];
    EXPECT_FALSE(DecodeRow(&database, &table.definition, row.data(), (uint32_t)row.size(), values, nullptr));
    EXPECT_STREQ(database.firstError, "valeur longue illisible");
    EXPECT_EQ(values[0].kind, ValueNull);
    EXPECT_EQ(values[1].kind, ValueNull);
}
