// Table definitions read from TDEF chains, and the hostile ones refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder.h"
#include "database.h"
#include "table_definition.h"

namespace {

namespace fs = std::filesystem;

// Checks what ReadTableDefinition makes of definitions built byte by byte, both sound and damaged.
// A test fills a BuilderTable, gives it to a JetFileBuilder, and OpenBuilt writes the file, opens
// it and hands back the page to read from. Sound definitions are compared field by field with what
// was built; damaged ones must give a null pointer and an exact error text. Damage to stored bytes
// comes after the builder's Finish, which runs once, so the later write to disk keeps it. The
// fixture holds the temporary folder and releases the opened databases after each test.
std::u16string ColumnName(int i) {
    std::string n = "Colonne_numero_" + std::to_string(i);
    return ToUtf16(n);
}

// Column numbers equal positions here, so descriptor order and number order agree. A column costs
// 25 descriptor bytes plus its name, which makes the count a handle on how many pages the
// definition needs.
BuilderTable WideTable(int columns) {
    BuilderTable t;
    t.name = u"Large";
    for (int i = 0; i < columns; i++) t.columns.push_back({ColumnName(i), JetLong, (uint16_t)i, 4});
    return t;
}

class TableDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("tdef");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        // References are dropped before the folder is removed, because some platforms refuse to
        // delete a file that is still open.
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
        std::error_code ec;
        fs::remove_all(fs::u8path(folder), ec);
    }
    // Opens the built file; the first user table's definition page in *page.
    DatabaseHandle* OpenBuilt(JetFileBuilder& b, uint32_t* page = nullptr) {
        // The counter gives each file its own name, since one test may open many files in the same
        // folder before TearDown releases them.
        std::string p = folder + "/t" + std::to_string(counter++) + ".mdb";
        EXPECT_EQ(1, b.WriteTo(p));
        char error[FirstErrorBytes];
        OpenDatabaseEntry* e = OpenDatabaseFile(ToUtf16(p).c_str(), 1, error);
        EXPECT_NE(nullptr, e) << error;
        if (page && !b.tables.empty()) *page = b.tables.front().firstPage;
        return e ? e->database : nullptr;
    }
    std::string folder;
    int counter = 0;
};

TEST_F(TableDefinitions, DefinitionOverTwoPagesReadsTheSecondFromItsByte8) {
    JetFileBuilder b;
    BuilderTable& t = b.AddTable(WideTable(120));
    b.AddRowToTable(t, {Int32Value(7)});
    uint32_t page = 0;
    DatabaseHandle* d = OpenBuilt(b, &page);
    ASSERT_NE(nullptr, d);
    // Taken after OpenBuilt, because Finish is what fills in the row count and the map row ids
    // that these bytes contain.
    std::vector<uint8_t> definition = JetFileBuilder::DefinitionBytes(b.tables.front());
    // 120 columns give 63 header bytes, 3000 of descriptors, 4340 of names and a 2-byte end mark:
    // 7405 in all, more than one page and less than the 8184 that two can carry.
    ASSERT_GT(definition.size(), 4096u);
    ASSERT_LT(definition.size(), 4096u + 4088u);
    TableDefinition* def = ReadTableDefinition(d, page, u"Large");
    ASSERT_NE(nullptr, def) << d->firstError;
    // The length counts whole pages, less the 8-byte header dropped from the second, so it is 8184
    // and not 7405.
    EXPECT_EQ(2u * 4096 - 8, (uint32_t)def->length);
    // The first 8 bytes are left out: in the file, bytes 4 to 7 hold the number of the next page,
    // which DefinitionBytes leaves at zero.
    EXPECT_EQ(0, memcmp(definition.data() + 8, def->bytes + 8, definition.size() - 8));
    ASSERT_EQ(120, def->columnCount);
    for (int i = 0; i < 120; i++) EXPECT_EQ(ColumnName(i), std::u16string(def->columns[i].name)) << i;
    EXPECT_EQ(std::u16string(u"Large"), std::u16string(def->name));
    EXPECT_EQ(1u, def->dataPageCount);
    EXPECT_EQ(1, def->rowCount);
    FreeTableDefinition(def);
}

TEST_F(TableDefinitions, ColumnsComeOutInColumnNumberOrderWithTheirOwnNames) {
    JetFileBuilder b;
    BuilderTable t;
    t.name = u"Melange";
    // Descriptors are stored in the order 3, 0, 2, 1 and the names follow in that same order, so
    // sorting the columns without their names would show up here.
    t.columns = {{u"Trois", JetText, 3, 20}, {u"Zero", JetLong, 0, 4}, {u"Deux", JetDouble, 2, 8},
                 {u"Un", JetBoolean, 1, 0}};
    // The first index has kind 1 with the unique and required flags, and its second key column is
    // not ascending. The second index ignores nulls and names column 99, which the table lacks.
    t.indexes = {{u"PrimaryKey", {0, 3}, {1, 0}, 1, 0x01 | 0x08, 0, 0}, {u"ParNom", {3, 99}, {}, 0, 0x02, 0, 0}};
    t.longValueMaps = {{3, 0x1234, 0x5678}};
    b.AddTable(t);
    uint32_t page = 0;
    DatabaseHandle* d = OpenBuilt(b, &page);
    ASSERT_NE(nullptr, d);
    TableDefinition* def = ReadTableDefinition(d, page, u"Melange");
    ASSERT_NE(nullptr, def) << d->firstError;
    const char16_t* names[] = {u"Zero", u"Un", u"Deux", u"Trois"};
    const uint8_t types[] = {JetLong, JetBoolean, JetDouble, JetText};
    ASSERT_EQ(4, def->columnCount);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(std::u16string(names[i]), std::u16string(def->columns[i].name));
        EXPECT_EQ(i, def->columns[i].number);
        EXPECT_EQ(types[i], def->columns[i].type);
    }
    EXPECT_EQ(0x1234u, def->columns[3].longValueUsageMap);
    EXPECT_EQ(0x5678u, def->columns[3].longValueFreeMap);
    EXPECT_EQ(0u, def->columns[0].longValueUsageMap);
    ASSERT_EQ(2, def->logicalIndexCount);
    const IndexDefinition& pk = def->indexes[0];
    EXPECT_EQ(std::u16string(u"PrimaryKey"), std::u16string(pk.name));
    EXPECT_EQ(1, pk.primaryKey);
    EXPECT_EQ(1, pk.unique);
    EXPECT_EQ(1, pk.required);
    EXPECT_EQ(0, pk.ignoreNulls);
    ASSERT_EQ(2, pk.keyColumnCount);
    EXPECT_EQ(0, pk.keyColumns[0]);
    EXPECT_EQ(3, pk.keyColumns[1]);
    EXPECT_EQ(1, pk.orders[0]);
    EXPECT_EQ(0, pk.orders[1]);
    // Real index entries start at 0x3F and take 12 bytes, with the count 4 bytes in: 0x43 for the
    // first, 0x4F for the second.
    EXPECT_EQ(0x43, pk.rowCountOffset);
    // A key column that names no column is passed over.
    const IndexDefinition& byName = def->indexes[1];
    ASSERT_EQ(1, byName.keyColumnCount);
    EXPECT_EQ(3, byName.keyColumns[0]);
    EXPECT_EQ(1, byName.ignoreNulls);
    EXPECT_EQ(0x43 + 12, byName.rowCountOffset);
    FreeTableDefinition(def);
}

TEST_F(TableDefinitions, TwoHundredFiftyFiveColumnsReadAndTwoHundredFiftySixFail) {
    // Both definitions fill four pages (15910 and 15973 bytes), so the column count is what
    // separates success from refusal, not the length of the chain.
    for (int columns : {255, 256}) {
        JetFileBuilder b;
        b.AddTable(WideTable(columns));
        uint32_t page = 0;
        DatabaseHandle* d = OpenBuilt(b, &page);
        ASSERT_NE(nullptr, d);
        TableDefinition* def = ReadTableDefinition(d, page, u"Large");
        if (columns == 255) {
            ASSERT_NE(nullptr, def) << d->firstError;
            EXPECT_EQ(255, def->columnCount);
            EXPECT_EQ(ColumnName(254), std::u16string(def->columns[254].name));
            FreeTableDefinition(def);
        } else {
            EXPECT_EQ(nullptr, def);
            EXPECT_STREQ("definition de table illisible", d->firstError);
        }
    }
}

// One way to break a definition. The hooks run at three stages, from the table description through
// its bytes to the finished pages, and a null hook is skipped.
struct DamageCase {
    const char* name;
    std::function<void(BuilderTable&)> table;                      // before layout
    std::function<void(std::vector<uint8_t>&)> definition;         // the definition bytes
    std::function<void(JetFileBuilder&, uint32_t page)> pages;     // the stored pages
    const char* error;
};

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

TEST_F(TableDefinitions, DamagedDefinitionsAreRefusedWithTheirText) {
    // Real index entries would push the descriptors back by 12 bytes each, so this offset suits
    // the cases that add no index.
    const size_t columnsAt = 0x3F;  // no real index
    // Each case breaks one thing in a small two-column table. For example, a count of 200 columns
    // asks for 5000 descriptor bytes when the whole definition is one 4096-byte page.
    const DamageCase cases[] = {
        {"logical index names real index r",
         [](BuilderTable& t) {
             // The last value is the real index number. With one real index, 0 is the sole valid
             // number, so 1 is just past the end.
             t.indexes = {{u"I", {0}, {}, 0, 0, 0, 0, 1}};
         },
         nullptr, nullptr, "definition de table illisible"},
        {"65 logical indexes", nullptr, [](std::vector<uint8_t>& d) { Put32(&d[0x2F], 65); }, nullptr,
         "definition de table illisible"},
        {"65 real indexes", nullptr, [](std::vector<uint8_t>& d) { Put32(&d[0x33], 65); }, nullptr,
         "definition de table illisible"},
        {"column name runs past the end",
         nullptr,
         [=](std::vector<uint8_t>& d) {
             // The two 25-byte descriptors are skipped to reach the length prefix of the first
             // name, which becomes 0xFFF0 bytes.
             size_t nameAt = columnsAt + 25 * 2;
             d[nameAt] = 0xF0, d[nameAt + 1] = 0xFF;
         },
         nullptr, "definition de table illisible"},
        {"index name runs past the end",
         [](BuilderTable& t) { t.indexes = {{u"Index", {0}, {}, 0, 0, 0, 0}}; },
         [](std::vector<uint8_t>& d) {
             // The index name is the last thing before the long-value records' end mark.
             size_t at = d.size() - 2 - 2 - 10;
             // Counting back from the end: 2 bytes of end mark, 10 for the five letters of the
             // name, 2 for its length prefix, which becomes 0x7FFF.
             d[at] = 0xFF, d[at + 1] = 0x7F;
         },
         nullptr, "definition de table illisible"},
        {"columns longer than the definition", nullptr,
         [](std::vector<uint8_t>& d) { d[0x2D] = 200; }, nullptr, "definition de table illisible"},
        {"next page past the end of the file", nullptr, nullptr,
         [](JetFileBuilder& b, uint32_t page) { Put32(b.Page(page) + 4, 999999); }, "page illisible"},
        {"next page not a definition page", nullptr, nullptr,
         [](JetFileBuilder& b, uint32_t page) { Put32(b.Page(page) + 4, 1); }, "definition de table illisible"},
        {"first page not a definition page", nullptr, nullptr,
         [](JetFileBuilder& b, uint32_t page) { b.Page(page)[0] = 1; }, "definition de table illisible"},
        {"usage map pointing past the file", nullptr, [](std::vector<uint8_t>& d) { Put32(&d[0x37], 0xFFFFFF00); },
         nullptr, "page illisible"},
        {"usage map of an unknown kind", nullptr, nullptr,
         [](JetFileBuilder& b, uint32_t) {
             // The table's usage map is the first row placed on page 1 after the free-page map.
             uint8_t* p = b.Page(1);
             // Slot 0 at byte 14 is the free-page map, so slot 1 at byte 16 is the table's. The
             // mask removes the flag bits kept above the offset.
             uint16_t offset = (uint16_t)((p[16] | p[17] << 8) & 0x1FFF);
             // The first byte of a map row is its kind; the builder writes 0 for inline and 1 for
             // reference.
             p[offset] = 7;
         },
         "carte des pages d'un genre inconnu"},
    };
    for (const DamageCase& c : cases) {
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"Cible";
        t.columns = {{u"A", JetLong, 0, 4}, {u"B", JetText, 1, 20}};
        if (c.table) c.table(t);
        // AddTable stores a copy, so the table hook must run before it and rows must go through
        // the returned reference.
        BuilderTable& table = b.AddTable(t);
        b.AddRowToTable(table, {Int32Value(1), TextValue(u"x")});
        // Called early so that the pages exist to be damaged; the second call made through WriteTo
        // returns at once and does not repair them.
        b.Finish();
        if (c.definition) {
            std::vector<uint8_t> d = JetFileBuilder::DefinitionBytes(b.tables.front());
            c.definition(d);
            b.WriteDefinition(d, table.firstPage);
        }
        // Page damage comes last because WriteDefinition clears the first page and rewrites its
        // link.
        if (c.pages) c.pages(b, table.firstPage);
        uint32_t page = 0;
        DatabaseHandle* db = OpenBuilt(b, &page);
        ASSERT_NE(nullptr, db) << c.name;
        // Cleared so that the text compared below comes from this read and not from the opening.
        ClearError(db);
        EXPECT_EQ(nullptr, ReadTableDefinition(db, page, u"Cible")) << c.name;
        EXPECT_STREQ(c.error, db->firstError) << c.name;
    }
}

}  // namespace
