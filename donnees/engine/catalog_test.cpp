/*
 * Exercises the catalogue through database files on disk: one real file from the fixtures, the
 * others written by JetFileBuilder. Each test opens a file with OpenDatabaseFile, looks tables up
 * by name and, where the opening succeeded, releases the entry at the end. Two pieces of state are
 * shared between tests: logLines, filled while KeepLine is the log sink, and OpenDatabaseTable,
 * whose free slots show whether links take and give back references. A test that reads the log
 * must clear logLines first and remove the sink afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "catalog.h"
#include "dates.h"
#include "evaluator.h"
#include "executor.h"
#include "rows.h"
#include "syntax_tree.h"
#include "services.h"

namespace {

// Global because the sink is a plain function and has nowhere else to keep its lines.
std::vector<std::string> logLines;
void KeepLine(const char* line) { logLines.push_back(line); }

// Cuts each UTF-16 unit to one char, so it suits only plain ASCII names and texts. Null gives an
// empty string.
std::string Narrow(const char16_t* text) {
    std::string s;
    for (; text && *text; ++text) s += (char)*text;
    return s;
}

// A slot is free when its reference count is 0. Tests compare this number with the one taken
// before opening, so slots already in use do not matter.
int FreeSlots() {
    int free = 0;
    for (const OpenDatabaseEntry& e : OpenDatabaseTable) free += e.referenceCount == 0;
    return free;
}

BuilderTable OneTable(const std::u16string& name) {
    BuilderTable t;
    t.name = name;
    t.columns = {{u"Id", JetLong, 0, 4}, {u"Nom", JetText, 1, 100}};
    return t;
}

// A database with one table of two rows, written to its own folder; returns its path.
std::string WriteDatabase(const char* tag, const std::u16string& table, JetFileBuilder& builder) {
    // The table is added to whatever the builder already holds, so catalogue rows or a changed
    // catalogue column must be set before WriteDatabase is called.
    BuilderTable& t = builder.AddTable(OneTable(table));
    builder.AddRowToTable(t, {Int32Value(1), TextValue(u"un")});
    builder.AddRowToTable(t, {Int32Value(2), TextValue(u"deux")});
    std::string path = MakeTempFolder(tag) + "/" + tag + ".mdb";
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(builder.WriteTo(path));
    return path;
}

}  // namespace

TEST(Catalog, RealJet4FileOpensAndEveryTableReadsBack) {
    std::string path = MakeTempFolder("fixture") + "/DateTestDatabase.mdb";
    // The test opens a copy in a temporary folder, never the fixture itself.
    ASSERT_TRUE(CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/DateTestDatabase.mdb", path));
    logLines.clear();
    SetDebugLogSink(KeepLine);
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    SetDebugLogSink(nullptr);
    ASSERT_NE(entry, nullptr) << error;
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("67 pages, 1 table(s), lecture seule"), std::string::npos) << logLines.back();
    DatabaseHandle* database = entry->database;
    EXPECT_GT(database->catalogCount, 20);

    int tables = 0;
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        CatalogEntry& e = database->catalog[i];
        // Only the type is tested here, so system tables are read as well. That is why at least 10
        // are expected below although the log line reports 1 table.
        if (e.type != CatalogTable) continue;
        TableDefinition* table = FindTable(database, e.name);
        ASSERT_NE(table, nullptr) << Narrow(e.name) << " " << database->firstError;
        TableScan scan;
        StartTableScan(&scan, table, nullptr);
        // The extra element keeps data() usable even for a table without columns.
        std::vector<TypedValue> values((size_t)table->columnCount + 1);
        int rows = 0, next;
        // next keeps the last code after the loop, so the check below tells a normal end (0) from
        // a read failure (negative).
        while ((next = NextRow(database, &scan, values.data())) == 1) {
            for (TypedValue& v : values) FreeValue(&v);
            rows++;
        }
        EXPECT_EQ(next, 0) << Narrow(e.name) << " " << database->firstError;
        // The rows actually walked must agree with the count held in the table's definition.
        EXPECT_EQ(rows, table->rowCount) << Narrow(e.name);
        tables++;
    }
    EXPECT_GE(tables, 10);

    TableDefinition* dates = FindTable(database, u"datetest");
    ASSERT_NE(dates, nullptr);
    ASSERT_EQ(dates->columnCount, 6);
    // One line per checked row: its id, the year in each of the three date columns, and the memo
    // text in the fifth column.
    struct Expected {
        int id;
        int y[3];
        const char* memo;
    } expected[] = {
        {1, {2021, 2021, 2021}, "Hello"},
        {2, {9999, 9999, 9999}, "Year 9999"},
        {3, {1898, 1899, 1900}, "Pre-1900 years"},
        {4, {632, 633, 634}, "Pre-1000 years"},
    };
    FromItem item{};
    item.table = dates;
    // All bits set marks every column as referenced, so the checks below can read any of them.
    memset(item.referencedColumns, 0xFF, sizeof item.referencedColumns);
    char text[320] = "";
    EvalContext context{};
    context.database = database;
    context.error = text;
    context.errorSize = sizeof text;
    ASSERT_TRUE(MaterialiseTable(&context, &item)) << text;
    ASSERT_EQ(item.rowCount, 6);
    for (const Expected& x : expected) {
        // Ids start at 1 and follow the row order, so id 3 is found at index 2. The check on
        // row[0] confirms it.
        TypedValue* row = item.rows[x.id - 1];
        EXPECT_EQ(row[0].integer, x.id);
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(row[1 + c].kind, ValueDate);
            int y, m, d, h, mi, s;
            DateFromSerial(row[1 + c].number, &y, &m, &d, &h, &mi, &s);
            EXPECT_EQ(y, x.y[c]) << x.id;
        }
        ASSERT_EQ(row[4].kind, ValueText);
        EXPECT_EQ(Narrow(row[4].text.chars), x.memo);
    }
    TypedValue shown;
    ASSERT_TRUE(ValueToText(&item.rows[0][1], &shown));
    EXPECT_EQ(Narrow(shown.text.chars), "02.12.2021");
    FreeValue(&shown);
    // Exact comparison of doubles is sound here: a date at midnight is a whole number of days.
    EXPECT_EQ(item.rows[2][1].number, DateSerial(1898, 1, 1, 0, 0, 0));
    // The rows go before the database, since item.table points to a definition that the catalogue
    // owns.
    FreeTableRows(&item);
    ReleaseOpenDatabase(entry);
}

TEST(Catalog, TablesAreFoundIgnoringCaseAndOtherTypesAreNotTables) {
    JetFileBuilder builder;
    // A stored query under its own name, to show that FindTable filters by type and not by name
    // alone.
    builder.AddCatalogRow(u"Commandes", CatalogStoredQuery, 0, 0);
    std::string path = WriteDatabase("lookup", u"Clients", builder);
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    ASSERT_NE(entry, nullptr) << error;
    DatabaseHandle* database = entry->database;
    TableDefinition* table = FindTable(database, u"Clients");
    ASSERT_NE(table, nullptr);
    // Equal pointers show that the definition was kept from the first call and not read again.
    EXPECT_EQ(FindTable(database, u"CLIENTS"), table);
    EXPECT_EQ(FindTable(database, u"clients"), table);
    EXPECT_EQ(FindTable(database, u"Commandes"), nullptr);
    // A prefix of a table name is not a match.
    EXPECT_EQ(FindTable(database, u"Client"), nullptr);
    DatabaseHandle* owner = nullptr;
    EXPECT_EQ(FindTableOrLink(database, u"cLiEnTs", &owner), table);
    EXPECT_EQ(owner, database);
    // The stored query does not count, only Clients does.
    EXPECT_EQ(CountUserTables(database), 1);
    ReleaseOpenDatabase(entry);
}

TEST(Catalog, DamagedCatalogueIsRefusedWithItsText) {
    JetFileBuilder builder;
    // With the column renamed, ColumnNamed returns -1 for Id, LoadCatalog fails, and its recorded
    // text must come out of OpenDatabaseFile.
    builder.catalog.columns[0].name = u"Ident";  // no Id column
    std::string path = WriteDatabase("nocatalog", u"Clients", builder);
    char error[160];
    EXPECT_EQ(OpenDatabaseFile(ToUtf16(path).c_str(), 1, error), nullptr);
    EXPECT_STREQ(error, "catalogue illisible");
}

// Three files in a chain: main links to the second, which holds the table Produits and a link Lien
// to the table Fond in the third. Looking up Profond from main would need two steps and must fail.
TEST(Catalog, LinkedTablesAreFollowedOneLevelOnly) {
    JetFileBuilder deepest;
    std::string deepestPath = WriteDatabase("deepest", u"Fond", deepest);
    std::u16string deepestPath16 = ToUtf16(deepestPath);
    JetFileBuilder other;
    std::u16string fond = u"Fond";
    other.AddCatalogRow(u"Lien", CatalogLinkedTable, 0, 0, &deepestPath16, &fond);
    std::string otherPath = WriteDatabase("linked", u"Produits", other);
    std::u16string otherPath16 = ToUtf16(otherPath);

    JetFileBuilder main;
    std::u16string produits = u"Produits", lien = u"Lien", clients = u"Clients";
    main.AddCatalogRow(u"MesProduits", CatalogLinkedTable, 0, 0, &otherPath16, &produits);
    // Names Lien, which is itself a link in the second file and so is not found by FindTable
    // there.
    main.AddCatalogRow(u"Profond", CatalogLinkedTable, 0, 0, &otherPath16, &lien);
    // The path is fixed before the file is written, so that the file can contain a link to itself.
    std::string mainPath = MakeTempFolder("main") + "/main.mdb";
    std::u16string mainPath16 = ToUtf16(mainPath);
    main.AddCatalogRow(u"Soi", CatalogLinkedTable, 0, 0, &mainPath16, &clients);
    BuilderTable& t = main.AddTable(OneTable(u"Clients"));
    main.AddRowToTable(t, {Int32Value(1), TextValue(u"un")});
    ASSERT_TRUE(main.WriteTo(mainPath));

    for (int readOnly : {1, 0}) {
        int freeBefore = FreeSlots();
        char error[160];
        OpenDatabaseEntry* entry = OpenDatabaseFile(mainPath16.c_str(), readOnly, error);
        ASSERT_NE(entry, nullptr) << error;
        DatabaseHandle* database = entry->database;
        DatabaseHandle* owner = nullptr;
        TableDefinition* table = FindTableOrLink(database, u"mesproduits", &owner);
        ASSERT_NE(table, nullptr);
        ASSERT_NE(owner, nullptr);
        EXPECT_NE(owner, database);
        EXPECT_EQ(Narrow(table->name), "Produits");
        // A read-only database opens what it links read-only too.
        EXPECT_EQ(owner->readOnly, readOnly);
        // One slot for main and one for the linked database.
        EXPECT_EQ(FreeSlots(), freeBefore - 2);
        // Second lookup: the same link reference, no new slot.
        EXPECT_EQ(FindTableOrLink(database, u"MesProduits", &owner), table);
        EXPECT_EQ(FreeSlots(), freeBefore - 2);
        // The link inside the linked database is not followed.
        EXPECT_EQ(FindTableOrLink(database, u"Profond", &owner), nullptr);
        EXPECT_EQ(FreeSlots(), freeBefore - 2);
        // A link naming the database itself resolves to nothing and takes no slot.
        EXPECT_EQ(FindTableOrLink(database, u"Soi", &owner), nullptr);
        // ResolveLinkedDatabase opened the same entry a second time and gave that reference back,
        // so only the test's own remains.
        EXPECT_EQ(entry->referenceCount, 1);
        EXPECT_EQ(FreeSlots(), freeBefore - 2);
        ReleaseOpenDatabase(entry);
        // Releasing main also gives back the slot of the database it had linked.
        EXPECT_EQ(FreeSlots(), freeBefore);
    }
}

TEST(Catalog, NinthLinkedDatabaseIsRefusedAndLogged) {
    JetFileBuilder main;
    std::vector<std::string> paths;
    // Sized before any address is taken, because growing the vector would move the strings that
    // the catalogue rows point to.
    std::vector<std::u16string> paths16(9);
    std::u16string table = u"T";
    for (int i = 0; i < 9; ++i) {
        JetFileBuilder linked;
        std::string tag = "link" + std::to_string(i);
        paths.push_back(WriteDatabase(tag.c_str(), u"T", linked));
        paths16[i] = ToUtf16(paths.back());
        main.AddCatalogRow(u"L" + std::u16string(1, (char16_t)('0' + i)), CatalogLinkedTable, 0, 0, &paths16[i], &table);
    }
    std::string mainPath = WriteDatabase("ninelinks", u"Base", main);
    int freeBefore = FreeSlots();
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(mainPath).c_str(), 1, error);
    ASSERT_NE(entry, nullptr) << error;
    DatabaseHandle* owner;
    // L0 to L7 fill every link place of the main database; L8 then finds none free.
    for (int i = 0; i < 8; ++i) {
        std::u16string name = u"L" + std::u16string(1, (char16_t)('0' + i));
        EXPECT_NE(FindTableOrLink(entry->database, name.c_str(), &owner), nullptr) << i;
    }
    // Cleared after the eight successful lookups, so that the single line expected below is the
    // refusal.
    logLines.clear();
    SetDebugLogSink(KeepLine);
    EXPECT_EQ(FindTableOrLink(entry->database, u"L8", &owner), nullptr);
    SetDebugLogSink(nullptr);
    // Main and its eight links hold nine slots; the refused one holds none.
    EXPECT_EQ(FreeSlots(), freeBefore - 9);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "[donnees : table liee : base \xC2\xAB " + paths[8] + " \xC2\xBB pas ouverte]");
    ReleaseOpenDatabase(entry);
    EXPECT_EQ(FreeSlots(), freeBefore);
}

TEST(Catalog, LinkToAMissingFileResolvesToNothingAndIsLogged) {
    JetFileBuilder main;
    // The folder exists but absente.mdb is never written, so opening the link fails while a link
    // place is still free.
    std::string folder = MakeTempFolder("missinglink");
    std::u16string missing = ToUtf16(folder + "/absente.mdb"), name = u"T";
    main.AddCatalogRow(u"Lien", CatalogLinkedTable, 0, 0, &missing, &name);
    std::string mainPath = WriteDatabase("missingmain", u"Base", main);
    int freeBefore = FreeSlots();
    char error[160];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(mainPath).c_str(), 1, error);
    ASSERT_NE(entry, nullptr) << error;
    logLines.clear();
    SetDebugLogSink(KeepLine);
    DatabaseHandle* owner = nullptr;
    EXPECT_EQ(FindTableOrLink(entry->database, u"Lien", &owner), nullptr);
    SetDebugLogSink(nullptr);
    EXPECT_EQ(owner, nullptr);
    ASSERT_EQ(logLines.size(), 1u);
    // Only the start of the message and the file name are compared, not the folder between them.
    EXPECT_NE(logLines[0].find("table liee : base \xC2\xAB "), std::string::npos);
    EXPECT_NE(logLines[0].find("absente.mdb \xC2\xBB pas ouverte"), std::string::npos);
    // Only main holds a slot; the failed opening left none taken.
    EXPECT_EQ(FreeSlots(), freeBefore - 1);
    ReleaseOpenDatabase(entry);
}
