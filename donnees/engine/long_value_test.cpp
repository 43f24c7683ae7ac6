/*
 * Checks stored texts and long values from both sides: what the writer produces, and what the
 * reader accepts or refuses. Texts are tested on plain byte vectors, while long values need a
 * database file built in the test and opened through the engine. Writing tests go through the
 * fixture, inspect the reference and the chain on its pages, then flush, release and open the file
 * again to read the same references. Reading tests place rows and links with the builder before
 * opening, which allows damage the writer would not produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "long_value.h"
#include "rows.h"
#include "settings.h"

namespace {

// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more doesn't land in
// the sign bit of an int.
uint32_t Load32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// The length sets the first byte, and the bytes repeat every 256. Since 4072 is not a multiple of
// 256, the second piece of a chain starts 88 higher than the first, so links joined in the wrong
// order fail the comparison.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = (uint8_t)(i * 7 + n);
    return data;
}

// Uses EXPECT because the ASSERT macros return without a value and so can't be used in a function
// that returns one. The vector is a copy, which lets the buffer and the value be freed here.
std::vector<uint8_t> Stored(int compressible, const std::u16string& text) {
    TypedValue value;
    EXPECT_TRUE(MakeTextValue(&value, text.data(), (uint32_t)text.size()));
    Buffer buffer{};
    EXPECT_TRUE(EncodeTextForStorage(compressible, &value, &buffer));
    std::vector<uint8_t> bytes(buffer.data, buffer.data + buffer.length);
    BufferFree(&buffer);
    FreeValue(&value);
    return bytes;
}

std::u16string Decoded(const std::vector<uint8_t>& bytes) {
    TypedValue value;
    EXPECT_TRUE(DecodeCompressedText(bytes.data(), (uint32_t)bytes.size(), &value));
    // The terminator lies one past the length and is not counted in it.
    EXPECT_EQ(value.text.chars[value.text.length], 0);
    std::u16string text(value.text.chars, value.text.length);
    FreeValue(&value);
    return text;
}

// A table Notes: Id, Memo (compressible), Photo (OLE), each long-value column with its maps.
struct NotesFile {
    JetFileBuilder builder;
    // With maps set to false the two long-value columns get no usage maps, the state in which
    // WriteLongValue refuses to place a row.
    NotesFile(bool maps = true) {
        BuilderTable t;
        t.name = u"Notes";
        t.columns = {{u"Id", JetLong, 0, 4}, {u"Texte", JetMemo, 1, 0}, {u"Photo", JetOle, 2, 0}};
        t.columns[1].compressed = 1;
        if (maps) {
            // 1 and 2 are the column numbers given to Texte and Photo above; each gets two maps of
            // its own, both starting empty.
            for (uint16_t c : {1, 2})
                t.longValueMaps.push_back({c, builder.AddUsageMap({}), builder.AddUsageMap({})});
        }
        builder.AddTable(t);
    }
};

class LongValueTest : public ::testing::Test {
protected:
    // The override lasts for one test: TearDown clears it, so tests outside this fixture don't
    // inherit it.
    void SetUp() override { SetDonneesSettingOverride("Sauvegarde", "non"); }
    void TearDown() override { ClearDonneesSettingOverrides(); }
};

}  // namespace

TEST(CompressedText, StoredFormsOfTexts) {
    // The cases cover each reason to leave the compressed form: the column doesn't allow it, a
    // character is above FF, or the text contains U+0000. U+00FF is the highest character that
    // still fits one byte.
    struct Case {
        int compressible;
        std::u16string text;
        std::vector<uint8_t> expected;
    } cases[] = {
        {1, u"abc", {0xFF, 0xFE, 0x61, 0x62, 0x63}},
        {1, u"é\u00FF", {0xFF, 0xFE, 0xE9, 0xFF}},
        {0, u"abc", {0x61, 0, 0x62, 0, 0x63, 0}},
        {1, u"a\u0142", {0x61, 0, 0x42, 0x01}},
        {1, std::u16string(u"a\0b", 3), {0x61, 0, 0, 0, 0x62, 0}},
        {1, u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Stored(c.compressible, c.text), c.expected);
    // At the limit, 1024 characters take 2 marker bytes plus 1024. One more character switches to
    // two bytes each, 1025 * 2 = 2050, with no marker.
    std::vector<uint8_t> longest = Stored(1, std::u16string(1024, u'a'));
    ASSERT_EQ(longest.size(), 1026u);
    EXPECT_EQ(longest[0], 0xFF);
    EXPECT_EQ(Stored(1, std::u16string(1025, u'a')).size(), 2050u);
}

TEST(CompressedText, DecodingTable) {
    // The first case uses both modes: 41 is A, 00 switches to pairs, 42 01 is U+0142, 00 switches
    // back and 43 is C. In the last case FE is the low byte, so the first unit is U+FFFE.
    struct Case {
        std::vector<uint8_t> bytes;
        std::u16string expected;
    } cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x01, 0x00, 0x43}, u"A\u0142C"},
        {{0xFF, 0xFE, 0x61, 0x62, 0x63}, u"abc"},
        {{0xFF, 0xFE}, u""},
        {{0x41}, u""},
        {{}, u""},
        {{0x41, 0x00, 0x42}, u"A"},               // an odd last byte is ignored
        {{0xFF, 0xFE, 0x00, 0x41}, u""},          // a lone last byte in two-byte mode
        {{0xFF, 0xFE, 0x41, 0x00, 0x00, 0x42}, u"AB"},  // 00 00: back to one-byte mode
        {{0xFE, 0xFF, 0x41, 0x00}, u"\uFFFEA"},   // no marker: UTF-16
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.bytes), c.expected);
}

// Each size sits on one side of a limit: 64 and 65 around inline storage, 4076 and 4077 around the
// single row, 8144 and 8145 around two full links.
TEST_F(LongValueTest, ThresholdsPickInlineOneRowOrChainAndReadBack) {
    NotesFile file;
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "longvalues", 0, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Notes");
    ASSERT_NE(table, nullptr);
    const ColumnDefinition* ole = &table->columns[2];
    ASSERT_EQ(ole->type, JetOle);
    // Without a usage map the sizes above 64 could not be written, so this is checked before the
    // loop.
    ASSERT_NE(ole->longValueUsageMap, 0u);
    struct Case {
        uint32_t n;
        uint32_t flags;
        int links;  // 0 inline, 1 one row, else chain links
    } cases[] = {{0, LongValueInline, 0},  {64, LongValueInline, 0}, {65, LongValueOneRow, 1}, {4076, LongValueOneRow, 1},
                 {4077, 0, 2}, {8144, 0, 2}, {8145, 0, 3}};
    std::vector<std::vector<uint8_t>> references;
    for (const Case& c : cases) {
        std::vector<uint8_t> data = Pattern(c.n);
        Buffer row{};
        ASSERT_TRUE(WriteLongValue(database, table, ole, data.data(), c.n, &row)) << c.n << " " << database->firstError;
        // Only inline data lengthens the row; the other forms add just the 12 bytes of the
        // reference.
        ASSERT_EQ(row.length, 12u + (c.links == 0 ? c.n : 0)) << c.n;
        EXPECT_EQ(Load32(row.data), c.n | c.flags) << c.n;
        EXPECT_EQ(Load32(row.data + 8), 0u);
        if (c.links >= 2) {
            // Every link on a page of its own; the last piece was written first.
            uint32_t rowId = Load32(row.data + 4), previousPage = 0xFFFFFFFF;
            std::vector<uint32_t> sizes;
            // Follows the chain as the reader does: page and slot from the row id, then the next
            // id from the first 4 bytes of the link. 0 ends it.
            while (rowId) {
                int slot = GetPage(database, rowId >> 8);
                ASSERT_GE(slot, 0);
                const uint8_t* page = PageBytes(database, slot);
                EXPECT_EQ(Load32(page + 4), LongValuePageOwner);
                // Page numbers fall strictly along the chain, which also proves that no two links
                // share a page.
                EXPECT_LT(rowId >> 8, previousPage);
                previousPage = rowId >> 8;
                uint32_t offset, length;
                uint16_t flags;
                ASSERT_TRUE(GetRowSlot(page, (int)(rowId & 0xFF), &offset, &length, &flags));
                // The 4 bytes of the next row id are not data.
                sizes.push_back(length - 4);
                rowId = Load32(page + offset);
            }
            ASSERT_EQ((int)sizes.size(), c.links);
            EXPECT_EQ(sizes.front(), 4072u);
            // The remainder goes to the last link: 5 bytes for 4077, 4072 for 8144 and 1 for 8145.
            EXPECT_EQ(sizes.back(), c.n - 4072u * (c.links - 1));
        }
        TypedValue value;
        ASSERT_TRUE(ReadLongValue(database, ole, row.data, row.length, &value)) << c.n << " " << database->firstError;
        ASSERT_EQ(value.kind, ValueBinary);
        EXPECT_EQ(std::vector<uint8_t>(value.binary.bytes, value.binary.bytes + value.binary.length), data);
        FreeValue(&value);
        // A copy is kept because the reference was only built in memory, never stored in a table
        // row. After reopening, it is the only way to find the data again.
        references.emplace_back(row.data, row.data + row.length);
        BufferFree(&row);
    }
    // A memo goes through the stored text form.
    const ColumnDefinition* memo = &table->columns[1];
    // 100 letters become 102 stored bytes, above the 64 allowed inline, so this memo takes a row
    // of its own.
    std::vector<uint8_t> stored = Stored(memo->compressedText, std::u16string(100, u'z'));
    ASSERT_EQ(stored.size(), 102u);
    Buffer row{};
    ASSERT_TRUE(WriteLongValue(database, table, memo, stored.data(), (uint32_t)stored.size(), &row));
    references.emplace_back(row.data, row.data + row.length);
    BufferFree(&row);
    // The pages must be flushed before the release, as the second part of the test depends on
    // finding them in the file.
    ASSERT_TRUE(FlushPages(database));
    ReleaseOpenDatabase(built.entry);

    // Read again from the file.
    built.entry = OpenDatabaseFile(ToUtf16(built.path).c_str(), 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    database = built.entry->database;
    // Looked up again: the earlier table and column pointers came from the handle just released.
    table = FindTable(database, u"Notes");
    for (size_t i = 0; i < references.size(); ++i) {
        TypedValue value;
        // The memo was added last, so the final reference is read as Texte and the others as
        // Photo, in the order of cases.
        const ColumnDefinition* column = i + 1 == references.size() ? &table->columns[1] : &table->columns[2];
        ASSERT_TRUE(DecodeColumnValue(database, column, references[i].data(), (uint32_t)references[i].size(), &value))
            << i << " " << database->firstError;
        if (i + 1 == references.size()) {
            ASSERT_EQ(value.kind, ValueText);
            // Built from the pointer alone, so this also depends on the terminator.
            EXPECT_EQ(std::u16string(value.text.chars), std::u16string(100, u'z'));
        } else {
            EXPECT_EQ(value.binary.length, cases[i].n);
        }
        FreeValue(&value);
    }
    ReleaseOpenDatabase(built.entry);
}

TEST_F(LongValueTest, WritesWithoutMapsOrBeyond64MbAreRefused) {
    NotesFile file(false);
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "nomaps", 0, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Notes");
    ASSERT_NE(table, nullptr);
    std::vector<uint8_t> data = Pattern(100);
    Buffer row{};
    // 100 bytes are too many for inline storage, so the write has to place a row and fails for
    // lack of maps.
    EXPECT_FALSE(WriteLongValue(database, table, &table->columns[2], data.data(), 100, &row));
    EXPECT_STREQ(database->firstError, "colonne a valeurs longues sans cartes de pages");
    // The database keeps its first error, so it must be cleared for the next message to show.
    ClearError(database);
    // The length is refused before any byte is read, which is why a 100-byte array can stand
    // behind a claim of 64 MB plus one.
    EXPECT_FALSE(WriteLongValue(database, table, &table->columns[2], data.data(), LongValueMaxBytes + 1, &row));
    EXPECT_STREQ(database->firstError, "valeur longue trop grande");
    // Neither refusal left a partial reference in the row.
    EXPECT_EQ(row.length, 0u);
    BufferFree(&row);
    ReleaseOpenDatabase(built.entry);
}

TEST(LongValueRead, DamagedReferencesAndChainsAreRefused) {
    NotesFile file;
    std::vector<uint8_t> hundred = Pattern(100);
    uint32_t oneRow = AddLongValueRow(file.builder, hundred);
    uint32_t shortChain = AddLongValueChain(file.builder, Pattern(5000));
    // A link naming itself, without data and with 10 bytes of data.
    uint32_t emptyLoop = AddLongValueRow(file.builder, PointerRow(0));
    // 14 bytes are the 4 of the next row id, overwritten below, plus 10 of data.
    uint32_t dataLoop = AddLongValueRow(file.builder, Pattern(14));
    // The row id is known only once the row has been added, so the link to itself is patched in
    // afterwards, low byte first, over the first 4 bytes of the row.
    for (uint32_t rowId : {emptyLoop, dataLoop}) {
        uint8_t* page = file.builder.Page(rowId >> 8);
        uint32_t offset = SlotEntry(file.builder, rowId >> 8, 0) & 0x1FFF;
        for (int i = 0; i < 4; ++i) page[offset + i] = (uint8_t)(rowId >> (8 * i));
    }
    uint32_t tinyLink = AddLongValueRow(file.builder, {1, 2});
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "damagedlv", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Notes");
    ASSERT_NE(table, nullptr);
    const ColumnDefinition* ole = &table->columns[2];
    // Cut to 20 bytes, 8 remain after the 12 of the reference, while its length still says 20.
    std::vector<uint8_t> tooShortInline = InlineLongValue(Pattern(20));
    tooShortInline.resize(20);
    // Valid references stand beside ones that ask for a single byte more, 101 of 100 and 5001 of
    // 5000. The loop with data yields 10 bytes a turn, so 100000 links collect 1000000 bytes, far
    // below the 64 MB claimed, and the read fails.
    struct Case {
        const char* what;
        std::vector<uint8_t> reference;
        int ok;
    } cases[] = {
        {"one row", LongValueReference(100 | LongValueOneRow, oneRow), 1},
        {"one row shorter than the length", LongValueReference(101 | LongValueOneRow, oneRow), 0},
        {"chain", LongValueReference(5000, shortChain), 1},
        {"chain holding fewer bytes", LongValueReference(5001, shortChain), 0},
        {"loop without data", LongValueReference(100, emptyLoop), 0},
        {"loop with data past the link limit", LongValueReference(LongValueMaxBytes, dataLoop), 0},
        {"link shorter than 4 bytes", LongValueReference(100, tinyLink), 0},
        {"length over 64 MB", LongValueReference(LongValueMaxBytes + 1, shortChain), 0},
        {"page past the end", LongValueReference(100 | LongValueOneRow, 0xFFFFFF00u), 0},
        {"missing slot", LongValueReference(100 | LongValueOneRow, oneRow + 7), 0},
        {"inline past the row", tooShortInline, 0},
        {"reference under 12 bytes", {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        ClearError(database);
        TypedValue value;
        ASSERT_EQ(ReadLongValue(database, ole, c.reference.data(), (uint32_t)c.reference.size(), &value), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(value.kind, ValueBinary);
            FreeValue(&value);
        } else {
            // A failed read leaves the value cleared, so there is nothing to free.
            EXPECT_EQ(value.kind, ValueNull);
            // A page read that failed keeps its own text, as the first error.
            std::string text = database->firstError;
            EXPECT_TRUE(text == "valeur longue illisible" || text == "page illisible") << c.what << ": " << text;
        }
    }
    ReleaseOpenDatabase(built.entry);
}

TEST(LongValueRead, ScannedRowsReadTheirMemoAndOleValuesWhereverTheyLie) {
    NotesFile file;
    // The marker and 300 letters make the 302 bytes named by the reference below.
    std::vector<uint8_t> memoText = {0xFF, 0xFE};
    for (int i = 0; i < 300; ++i) memoText.push_back((uint8_t)('a' + i % 26));
    std::vector<uint8_t> picture = Pattern(9000);
    uint32_t memoRow = AddLongValueRow(file.builder, memoText);
    uint32_t pictureChain = AddLongValueChain(file.builder, picture);
    BuilderTable& t = file.builder.tables.back();
    // The first row holds its memo inline as UTF-16 without a marker, and a null picture. The
    // second reaches a single row and a chain, so one scan meets all three forms.
    file.builder.AddRowToTable(t, {Int32Value(1), Bytes(InlineLongValue(Utf16Bytes(u"court"))), Null()});
    file.builder.AddRowToTable(t, {Int32Value(2), Bytes(LongValueReference(302 | LongValueOneRow, memoRow)),
                                   Bytes(LongValueReference(9000, pictureChain))});
    char error[160];
    BuiltDatabase built = OpenBuilt(file.builder, "scanlv", 1, error);
    ASSERT_NE(built.entry, nullptr) << error;
    DatabaseHandle* database = built.entry->database;
    TableDefinition* table = FindTable(database, u"Notes");
    ASSERT_NE(table, nullptr);
    TableScan scan;
    StartTableScan(&scan, table, nullptr);
    TypedValue values[3];
    ASSERT_EQ(NextRow(database, &scan, values), 1) << database->firstError;
    EXPECT_EQ(std::u16string(values[1].text.chars), u"court");
    EXPECT_EQ(values[2].kind, ValueNull);
    // The same array receives the next row, so its values are released first.
    for (TypedValue& v : values) FreeValue(&v);
    ASSERT_EQ(NextRow(database, &scan, values), 1) << database->firstError;
    ASSERT_EQ(values[1].kind, ValueText);
    EXPECT_EQ(values[1].text.length, 300u);
    // The alphabet restarts at index 26, so index 27 is b.
    EXPECT_EQ(values[1].text.chars[27], u'b');
    ASSERT_EQ(values[2].kind, ValueBinary);
    EXPECT_EQ(std::vector<uint8_t>(values[2].binary.bytes, values[2].binary.bytes + 9000), picture);
    for (TypedValue& v : values) FreeValue(&v);
    // 0 is the end of the table, after the two rows added.
    EXPECT_EQ(NextRow(database, &scan, values), 0);
    ReleaseOpenDatabase(built.entry);
}
